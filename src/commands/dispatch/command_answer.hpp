#pragma once
// Turning a body's outcome into the page's answer: a value resolves with its JSON form (nothing
// resolves with null), an error record rejects with its JSON form.

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/expected.hpp"
#include "commands/dispatch/command_call.hpp"
#include "contracts/json.hpp"

namespace ondrel::commands {

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
}  // namespace detail

template <class T>
Json answer_json(const T& value) {
  if constexpr (requires { { value.to_json() } -> std::convertible_to<Json>; }) {
    return value.to_json();
  } else if constexpr (detail::IsOptional<T>::value) {
    return value ? answer_json(*value) : Json(nullptr);
  } else if constexpr (detail::IsVector<T>::value) {
    Json array = Json::array();
    for (const auto& item : value) array.push_back(answer_json(item));
    return array;
  } else {
    return Json(value);
  }
}

template <class T, class E>
void answer(CommandCall& call, Expected<T, E> outcome) {
  if (!outcome) return call.reject(answer_json(outcome.error()));
  if constexpr (std::is_void_v<T>) {
    call.resolve(Json(nullptr));
  } else {
    call.resolve(answer_json(*outcome));
  }
}

}  // namespace ondrel::commands
