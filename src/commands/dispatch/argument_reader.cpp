#include "commands/dispatch/argument_reader.hpp"

#include <charconv>

namespace ondrel::commands {

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view detail) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(detail);
  return text;
}

std::string missing_key_detail(std::string_view command, std::string_view key) {
  std::string text = "command ";
  text.append(command).append(" missing required key ").append(key);
  return text;
}

std::string bytes_payload_detail(std::string_view command, std::string_view key) {
  std::string text = "command ";
  text.append(command).append(" expected a value for key ").append(key).append(
      " but the IPC call used a bytes payload");
  return text;
}

std::string state_not_managed_text(std::string_view command, std::string_view field) {
  std::string text = "state not managed for field `";
  text.append(field).append("` on command `").append(command).append("`");
  return text;
}

Decoded<const Json*> ArgumentReader::lookup(std::string_view key, bool required) const {
  const auto* payload = std::get_if<Json>(&call_->payload());
  if (payload == nullptr) {
    return Unexpected(invalid_args_text(call_->name(), key, bytes_payload_detail(call_->name(), key)));
  }
  // A payload that is not an object has no keys.
  const Json* found = json::member(*payload, key);
  if (found == nullptr) {
    if (!required) return static_cast<const Json*>(nullptr);
    return Unexpected(invalid_args_text(call_->name(), key, missing_key_detail(call_->name(), key)));
  }
  if (found->is_null() && !required) return static_cast<const Json*>(nullptr);
  return found;
}

Decoded<std::shared_ptr<PageChannel>> ArgumentReader::channel(std::string_view key, bool required) const {
  auto found = lookup(key, required);
  if (!found) return Unexpected(std::move(found).error());
  if (*found == nullptr) return std::shared_ptr<PageChannel>();
  const Json& value = **found;
  constexpr std::string_view prefix = "__CHANNEL__:";
  constexpr std::string_view expected = "a channel reference";
  if (!value.is_string()) {
    return Unexpected(invalid_args_text(call_->name(), key, json::invalid_type(value, expected).message));
  }
  const auto& text = value.get_ref<const std::string&>();
  std::uint32_t id = 0;
  const bool well_formed = text.size() > prefix.size() && std::string_view(text).substr(0, prefix.size()) == prefix &&
                           [&] {
                             const char* first = text.data() + prefix.size();
                             const char* last = text.data() + text.size();
                             auto [end, error] = std::from_chars(first, last, id);
                             return error == std::errc() && end == last;
                           }();
  std::shared_ptr<PageChannel> channel;
  if (well_formed && call_->context().app != nullptr) channel = call_->context().app->channel(id);
  if (!channel) return Unexpected(invalid_args_text(call_->name(), key, json::invalid_value(value, expected).message));
  return channel;
}

}  // namespace ondrel::commands
