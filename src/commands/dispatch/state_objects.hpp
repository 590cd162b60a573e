#pragma once
// Which catalogue state object each registered state type is, so that a command's state
// parameters can be checked against the catalogue when it is compiled. A type registered at
// start-up and taken by a command gets one line here.

#include "commands/dispatch/command_catalogue.hpp"

namespace ondrel::connections {
class ConnectionManager;
}
namespace ondrel::sql_transactions {
class TransactionManager;
}
namespace ondrel::store {
class ProfileStoreState;
class SecureStorageManager;
}  // namespace ondrel::store

namespace ondrel::commands {

struct LaunchState;
struct WindowReveal;

// StateObject::none for a type the catalogue does not know.
template <class T>
inline constexpr StateObject kStateObjectOf = StateObject::none;

template <>
inline constexpr StateObject kStateObjectOf<connections::ConnectionManager> = StateObject::ConnectionManager;
template <>
inline constexpr StateObject kStateObjectOf<store::ProfileStoreState> = StateObject::ProfileStoreState;
template <>
inline constexpr StateObject kStateObjectOf<store::SecureStorageManager> = StateObject::SecureStorageManager;
template <>
inline constexpr StateObject kStateObjectOf<sql_transactions::TransactionManager> = StateObject::TransactionManager;
template <>
inline constexpr StateObject kStateObjectOf<LaunchState> = StateObject::LaunchState;
template <>
inline constexpr StateObject kStateObjectOf<WindowReveal> = StateObject::WindowReveal;

}  // namespace ondrel::commands
