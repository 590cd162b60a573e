#pragma once
// Reads a command's parameters out of its call, with the failure texts the page sees:
//   invalid args `KEY` for command `NAME`: DETAIL
// where DETAIL is the JSON reader's message, "command NAME missing required key KEY", or
// "command NAME expected a value for key KEY but the IPC call used a bytes payload"; and
//   state not managed for field `FIELD` on command `NAME`
// for a state object that was never registered.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.hpp"
#include "commands/dispatch/command_call.hpp"
#include "contracts/json_reader.hpp"

namespace ondrel::commands {

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view detail);
std::string missing_key_detail(std::string_view command, std::string_view key);
std::string bytes_payload_detail(std::string_view command, std::string_view key);
std::string state_not_managed_text(std::string_view command, std::string_view field);

// A decoding failure: the full text the call is rejected with.
using DecodeResult = std::string;
template <class T>
using Decoded = Expected<T, DecodeResult>;

class ArgumentReader {
 public:
  explicit ArgumentReader(const CommandCall& call) noexcept : call_(&call) {}

  // The value under `key`: null when the key is absent or null and `required` is false; a failure
  // for an absent required key or a bytes payload.
  Decoded<const Json*> lookup(std::string_view key, bool required) const;

  template <class T>
  Decoded<T> required(std::string_view key) const {
    auto found = lookup(key, true);
    if (!found) return Unexpected(std::move(found).error());
    return convert<T>(key, **found);
  }

  template <class T>
  Decoded<std::optional<T>> optional(std::string_view key) const {
    auto found = lookup(key, false);
    if (!found) return Unexpected(std::move(found).error());
    if (*found == nullptr) return std::optional<T>();
    auto value = convert<T>(key, **found);
    if (!value) return Unexpected(std::move(value).error());
    return std::optional<T>(std::move(*value));
  }

  template <class T>
  Decoded<T*> state(std::string_view field) const {
    if (T* object = call_->context().states ? call_->context().states->find<T>() : nullptr) return object;
    return Unexpected(state_not_managed_text(call_->name(), field));
  }

  // A channel reference ("__CHANNEL__:" and a number) turned into the calling page's channel.
  Decoded<std::shared_ptr<PageChannel>> channel(std::string_view key, bool required) const;

 private:
  template <class T>
  Decoded<T> convert(std::string_view key, const Json& value) const {
    auto read = json::read_as<T>(value);
    if (!read) return Unexpected(invalid_args_text(call_->name(), key, read.error().message));
    return std::move(*read);
  }

  const CommandCall* call_;
};

}  // namespace ondrel::commands
