#include "mywire/error.hpp"

namespace mywire {

std::string_view to_string(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::io: return "io";
    case ErrorKind::timeout: return "timeout";
    case ErrorKind::cancelled: return "cancelled";
    case ErrorKind::protocol: return "protocol";
    case ErrorKind::server: return "server";
    case ErrorKind::authentication: return "authentication";
    case ErrorKind::tls: return "tls";
    case ErrorKind::tls_refused: return "tls_refused";
    case ErrorKind::broken: return "broken";
    case ErrorKind::usage: return "usage";
  }
  return "unknown";
}

}  // namespace mywire
