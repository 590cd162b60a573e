#pragma once
// Finding one saved connection among the grouped lists the store answers.

#include <optional>
#include <string_view>
#include <vector>

namespace ondrel::profiles {

// The first connection (groups in order, connections in order) whose `id` equals `id` exactly;
// the lists are consumed.
template <class Connection>
std::optional<Connection> find_saved_connection(std::vector<std::vector<Connection>> groups, std::string_view id) {
  for (auto& group : groups) {
    for (auto& connection : group) {
      if (connection.id == id) return std::move(connection);
    }
  }
  return std::nullopt;
}

}  // namespace ondrel::profiles
