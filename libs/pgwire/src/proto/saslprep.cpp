// SASLprep of a SCRAM password (RFC 4013 with RFC 3454's tables, through libidn's stringprep):
// the server prepares a password the same way when it stores it, so a password with non-ASCII
// spaces, soft hyphens or characters that normalise differently signs in as it does with libpq.
#include <stringprep.h>

#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>

#include "pgwire/auth.hpp"

namespace pgwire {

std::string saslprep_password(std::string_view password) {
  std::string raw(password);
  // ASCII needs no preparation: its printable characters stay, and a control character makes
  // the preparation fail, which means the bytes are used as they are.
  bool ascii = true;
  for (const char c : raw) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return raw;
  char* prepared = nullptr;
  // Unassigned code points are refused, as for a stored string; any failure (invalid UTF-8, a
  // prohibited character, mixed text directions) leaves the password as it was, as the server
  // does when it stores one.
  const int rc = stringprep_profile(raw.c_str(), &prepared, "SASLprep", STRINGPREP_NO_UNASSIGNED);
  if (rc != STRINGPREP_OK || prepared == nullptr) {
    std::free(prepared);
    return raw;
  }
  std::string out(prepared);
  OPENSSL_cleanse(prepared, std::strlen(prepared));
  std::free(prepared);
  wipe(raw);
  return out;
}

}  // namespace pgwire
