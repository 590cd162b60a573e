#pragma once
// Declaring a command's parameters and decoding them in declaration order; the first failure
// stops decoding and is the only one reported.
//
//   auto decoded = decode_parameters(call, json_arg<std::string>("profileId"),
//                                    state_arg<ConnectionManager>("connections"), app_arg());
//   if (!decoded) return call.reject_text(std::move(decoded).error());
//   auto& [profile_id, connections, app] = *decoded;

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "commands/dispatch/argument_reader.hpp"

namespace ondrel::commands {

template <class T>
struct JsonArg {
  using value_type = T;
  std::string_view key;
  Decoded<T> decode(const ArgumentReader& reader, const CommandCall&) const { return reader.required<T>(key); }
};

template <class T>
struct OptionalJsonArg {
  using value_type = std::optional<T>;
  std::string_view key;
  Decoded<value_type> decode(const ArgumentReader& reader, const CommandCall&) const {
    return reader.optional<T>(key);
  }
};

template <class T>
struct StateArg {
  using value_type = T*;
  std::string_view field;
  Decoded<T*> decode(const ArgumentReader& reader, const CommandCall&) const { return reader.state<T>(field); }
};

struct AppArg {
  using value_type = AppHandle*;
  Decoded<AppHandle*> decode(const ArgumentReader&, const CommandCall& call) const { return call.context().app; }
};

struct WindowArg {
  using value_type = std::shared_ptr<CallingWindow>;
  Decoded<value_type> decode(const ArgumentReader&, const CommandCall& call) const { return call.window(); }
};

struct ChannelArg {
  using value_type = std::shared_ptr<PageChannel>;
  std::string_view key;
  bool required;
  Decoded<value_type> decode(const ArgumentReader& reader, const CommandCall&) const {
    return reader.channel(key, required);
  }
};

template <class T>
constexpr JsonArg<T> json_arg(std::string_view key) {
  return {key};
}
template <class T>
constexpr OptionalJsonArg<T> optional_arg(std::string_view key) {
  return {key};
}
template <class T>
constexpr StateArg<T> state_arg(std::string_view field) {
  return {field};
}
constexpr AppArg app_arg() { return {}; }
constexpr WindowArg window_arg() { return {}; }
constexpr ChannelArg channel_arg(std::string_view key, bool required) { return {key, required}; }

template <class... Params>
Decoded<std::tuple<typename Params::value_type...>> decode_parameters(const CommandCall& call, const Params&... params) {
  const ArgumentReader reader(call);
  std::tuple<std::optional<typename Params::value_type>...> slots;
  DecodeResult failure;
  const auto params_tuple = std::forward_as_tuple(params...);
  // && folds left to right and stops at the first false: later parameters are never decoded.
  const bool complete = [&]<std::size_t... I>(std::index_sequence<I...>) {
    return ([&] {
      auto value = std::get<I>(params_tuple).decode(reader, call);
      if (!value) {
        failure = std::move(value).error();
        return false;
      }
      std::get<I>(slots).emplace(std::move(*value));
      return true;
    }() && ...);
  }(std::index_sequence_for<Params...>{});
  if (!complete) return Unexpected(std::move(failure));
  return std::apply([](auto&... slot) { return std::tuple<typename Params::value_type...>(std::move(*slot)...); },
                    slots);
}

}  // namespace ondrel::commands
