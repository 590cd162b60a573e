#pragma once
// A command's parameter list, declared beside its body, and decoding it in declaration order; the
// first failure stops decoding and is the only one reported. The binding hands the list to the
// dispatcher, which decodes it and calls the body with the values (command_binding.hpp):
//
//   inline constexpr auto kConnectParameters =
//       parameters(json_arg<std::string>("profileId"), state_arg<connections::ConnectionManager>(), app_arg());
//   asio::awaitable<void> connect_command(CommandCall& call, std::string& profile_id,
//                                         connections::ConnectionManager* connections, AppHandle* app);
//
// Each parameter also describes itself as the catalogue does (spec()), for the compile-time check.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "commands/dispatch/argument_reader.hpp"
#include "commands/dispatch/command_catalogue.hpp"
#include "commands/dispatch/state_objects.hpp"

namespace ondrel::commands {

template <class T>
struct JsonArg {
  using value_type = T;
  std::string_view key;
  constexpr ParamSpec spec() const { return {key, ParamSource::json, false, {}, StateObject::none}; }
  Decoded<T> decode(const ArgumentReader& reader, const CommandCall&) const { return reader.required<T>(key); }
};

template <class T>
struct OptionalJsonArg {
  using value_type = std::optional<T>;
  std::string_view key;
  constexpr ParamSpec spec() const { return {key, ParamSource::json, true, {}, StateObject::none}; }
  Decoded<value_type> decode(const ArgumentReader& reader, const CommandCall&) const {
    return reader.optional<T>(key);
  }
};

template <class T>
struct StateArg {
  using value_type = T*;
  std::string_view field;
  StateObject object;
  constexpr ParamSpec spec() const { return {field, ParamSource::state, false, {}, object}; }
  Decoded<T*> decode(const ArgumentReader& reader, const CommandCall&) const { return reader.state<T>(field); }
};

struct AppArg {
  using value_type = AppHandle*;
  constexpr ParamSpec spec() const { return {"app", ParamSource::app, false, {}, StateObject::none}; }
  Decoded<AppHandle*> decode(const ArgumentReader&, const CommandCall& call) const { return call.context().app; }
};

struct WindowArg {
  using value_type = std::shared_ptr<CallingWindow>;
  constexpr ParamSpec spec() const { return {"window", ParamSource::window, false, {}, StateObject::none}; }
  Decoded<value_type> decode(const ArgumentReader&, const CommandCall& call) const { return call.window(); }
};

struct ChannelArg {
  using value_type = std::shared_ptr<PageChannel>;
  std::string_view key;
  bool required;
  constexpr ParamSpec spec() const { return {key, ParamSource::channel, !required, {}, StateObject::none}; }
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
// A state object of the catalogue, under the name the catalogue gives it.
template <class T>
constexpr StateArg<T> state_arg() {
  static_assert(kStateObjectOf<T> != StateObject::none, "the state type needs its line in state_objects.hpp");
  return {state_parameter_name(kStateObjectOf<T>), kStateObjectOf<T>};
}
// A state object the catalogue does not know, for tables of their own (tests, benchmarks).
template <class T>
constexpr StateArg<T> state_arg(std::string_view field) {
  return {field, StateObject::none};
}
constexpr AppArg app_arg() { return {}; }
constexpr WindowArg window_arg() { return {}; }
constexpr ChannelArg channel_arg(std::string_view key, bool required) { return {key, required}; }

template <class... Params>
struct ParameterList {
  std::tuple<Params...> params;
  std::array<ParamSpec, sizeof...(Params)> specs;
};

template <class... Params>
constexpr ParameterList<Params...> parameters(Params... params) {
  return {{params...}, {params.spec()...}};
}

template <class... Params>
Decoded<std::tuple<typename Params::value_type...>> decode_parameters(const CommandCall& call,
                                                                      const ParameterList<Params...>& list) {
  const ArgumentReader reader(call);
  std::tuple<std::optional<typename Params::value_type>...> slots;
  DecodeResult failure;
  // && folds left to right and stops at the first false: later parameters are never decoded.
  const bool complete = [&]<std::size_t... I>(std::index_sequence<I...>) {
    return ([&] {
      auto value = std::get<I>(list.params).decode(reader, call);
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
