#pragma once
// What can go wrong below a wire protocol: the transport, the limits, TLS, or the call itself.
// Each client turns a Failure into its own error type.

#include <string>
#include <system_error>
#include <utility>

#include "base/expected.hpp"

namespace wirestream {

enum class FailureKind {
  io,         // the transport failed, the name did not resolve, or the peer closed it
  timeout,    // the deadline passed
  cancelled,  // the caller's token was cancelled
  tls,        // TLS could not be set up or the peer's certificate was refused
  usage,      // the call itself was invalid (an unreadable certificate, a missing server name)
};

struct Failure {
  FailureKind kind = FailureKind::io;
  std::string text;
  std::error_code io;  // the transport's code for FailureKind::io, when known
};

template <class T>
using Result = ondrel::Expected<T, Failure>;

inline ondrel::Unexpected<Failure> fail(FailureKind kind, std::string text, std::error_code io = {}) {
  return ondrel::Unexpected(Failure{kind, std::move(text), io});
}

}  // namespace wirestream
