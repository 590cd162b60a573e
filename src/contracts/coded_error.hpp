#pragma once
// The error record of the export, backup, scheduled export and diagram export features: a
// free-text snake_case code chosen by the feature (not one of ErrorCode) and a message for the user.

#include <string>
#include <utility>

#include "contracts/json.hpp"

namespace ondrel {

struct CodedError {
  std::string code;
  std::string message;

  // {"code", "message"}, in that order.
  Json to_json() const {
    Json out = Json::object();
    out["code"] = code;
    out["message"] = message;
    return out;
  }

  friend bool operator==(const CodedError&, const CodedError&) = default;
};

}  // namespace ondrel
