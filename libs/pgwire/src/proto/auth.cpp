#include "pgwire/auth.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <charconv>

namespace pgwire {
namespace {

constexpr std::string_view b64_chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A hostile server could ask for an iteration count that keeps the client busy for hours.
constexpr int max_scram_iterations = 10'000'000;

std::string hex(const unsigned char* data, std::size_t n) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 15]);
  }
  return out;
}

std::string md5_hex(std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), digest.data(), &len, EVP_md5(), nullptr);
  return hex(digest.data(), len);
}

std::string hmac_sha256(std::string_view key, std::string_view data) {
  std::string out(32, '\0');
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), reinterpret_cast<unsigned char*>(out.data()), &len);
  return out;
}

std::string sha256(std::string_view data) {
  std::string out(32, '\0');
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

// Finds "k=value" among the comma-separated attributes of a SCRAM message.
std::string_view attribute(std::string_view message, char key) {
  while (!message.empty()) {
    const auto comma = message.find(',');
    const auto part = message.substr(0, comma);
    if (part.size() >= 2 && part[0] == key && part[1] == '=') return part.substr(2);
    if (comma == std::string_view::npos) break;
    message.remove_prefix(comma + 1);
  }
  return {};
}

bool has_attribute(std::string_view message, char key) {
  return message.size() >= 2 && (message.starts_with(std::string{key, '='}) ||
                                 message.find(std::string{',', key, '='}) != std::string_view::npos);
}

}  // namespace

void wipe(std::string& secret) {
  // The whole buffer, not only the current size: a cleared string keeps its old bytes.
  secret.resize(secret.capacity());
  if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

std::string base64_encode(std::string_view data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(data[k]); };
  for (; i + 3 <= data.size(); i += 3) {
    const unsigned v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out.push_back(b64_chars[(v >> 18) & 63]);
    out.push_back(b64_chars[(v >> 12) & 63]);
    out.push_back(b64_chars[(v >> 6) & 63]);
    out.push_back(b64_chars[v & 63]);
  }
  const std::size_t rest = data.size() - i;
  if (rest == 1) {
    const unsigned v = at(i) << 16;
    out.push_back(b64_chars[(v >> 18) & 63]);
    out.push_back(b64_chars[(v >> 12) & 63]);
    out.append("==");
  } else if (rest == 2) {
    const unsigned v = (at(i) << 16) | (at(i + 1) << 8);
    out.push_back(b64_chars[(v >> 18) & 63]);
    out.push_back(b64_chars[(v >> 12) & 63]);
    out.push_back(b64_chars[(v >> 6) & 63]);
    out.push_back('=');
  }
  return out;
}

Result<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return fail(ErrorKind::protocol, "invalid base64: length is not a multiple of 4");
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    unsigned v = 0;
    int pad = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      unsigned d = 0;
      if (c == '=') {
        if (i + 4 != text.size() || k < 2) return fail(ErrorKind::protocol, "invalid base64: padding out of place");
        ++pad;
      } else {
        if (pad > 0) return fail(ErrorKind::protocol, "invalid base64: data after padding");
        const auto pos = b64_chars.find(c);
        if (pos == std::string_view::npos) return fail(ErrorKind::protocol, "invalid base64: not a base64 character");
        d = static_cast<unsigned>(pos);
      }
      v = (v << 6) | d;
    }
    out.push_back(static_cast<char>(v >> 16));
    if (pad < 2) out.push_back(static_cast<char>(v >> 8));
    if (pad < 1) out.push_back(static_cast<char>(v));
  }
  return out;
}

std::string md5_password_answer(std::string_view user, std::string_view password, std::string_view salt) {
  std::string first_input(password);
  first_input.append(user);
  std::string inner = md5_hex(first_input);
  wipe(first_input);
  inner.append(salt);
  std::string answer = "md5" + md5_hex(inner);
  wipe(inner);
  return answer;
}

std::string make_scram_nonce() {
  std::array<unsigned char, 18> raw{};
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) {
    // RAND_bytes fails only without an entropy source; a nonce must never repeat, so refuse to
    // go on with a weak one.
    std::abort();
  }
  return base64_encode(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
}

ScramClient::ScramClient(std::string password, std::string channel_binding, bool tls_active, std::string nonce,
                         std::string user)
    : password_(std::move(password)),
      binding_(std::move(channel_binding)),
      tls_active_(tls_active),
      nonce_(std::move(nonce)),
      user_(std::move(user)) {}

ScramClient::~ScramClient() {
  wipe(password_);
  wipe(server_key_);
}

std::string_view ScramClient::mechanism() const {
  return binding_.empty() ? "SCRAM-SHA-256" : "SCRAM-SHA-256-PLUS";
}

std::string ScramClient::gs2_header() const {
  if (!binding_.empty()) return "p=tls-server-end-point,,";
  return tls_active_ ? "y,," : "n,,";
}

// PostgreSQL takes the user name from the start-up message and ignores this one, so the client
// leaves it empty.
std::string ScramClient::client_first() const { return gs2_header() + "n=" + user_ + ",r=" + nonce_; }

Result<std::string> ScramClient::client_final(std::string_view server_first) {
  if (has_attribute(server_first, 'm')) return fail(ErrorKind::authentication, "unsupported SCRAM extension");
  const auto combined_nonce = attribute(server_first, 'r');
  const auto salt_b64 = attribute(server_first, 's');
  const auto iter_text = attribute(server_first, 'i');
  if (combined_nonce.size() <= nonce_.size() || !combined_nonce.starts_with(nonce_)) {
    return fail(ErrorKind::authentication, "the server's SCRAM nonce does not extend ours");
  }
  int iterations = 0;
  const auto [ptr, ec] = std::from_chars(iter_text.data(), iter_text.data() + iter_text.size(), iterations);
  if (ec != std::errc{} || ptr != iter_text.data() + iter_text.size()) {
    return fail(ErrorKind::authentication, "invalid SCRAM iteration count: not a number");
  }
  if (iterations < 1 || iterations > max_scram_iterations) {
    return fail(ErrorKind::authentication, "invalid SCRAM iteration count: out of range");
  }
  auto salt = base64_decode(salt_b64);
  if (!salt) return fail(ErrorKind::authentication, "invalid SCRAM salt: " + salt.error().text);
  if (salt->empty()) return fail(ErrorKind::authentication, "invalid SCRAM salt: empty");

  std::string prepared = saslprep_password(password_);
  wipe(password_);
  std::string salted(32, '\0');
  const int derived = PKCS5_PBKDF2_HMAC(prepared.data(), static_cast<int>(prepared.size()),
                        reinterpret_cast<const unsigned char*>(salt->data()), static_cast<int>(salt->size()), iterations,
                        EVP_sha256(), 32, reinterpret_cast<unsigned char*>(salted.data()));
  wipe(prepared);
  if (derived != 1) return fail(ErrorKind::authentication, "SCRAM key derivation failed");

  std::string client_key = hmac_sha256(salted, "Client Key");
  std::string stored_key = sha256(client_key);
  server_key_ = hmac_sha256(salted, "Server Key");
  wipe(salted);

  const std::string final_without_proof =
      "c=" + base64_encode(gs2_header() + binding_) + ",r=" + std::string(combined_nonce);
  auth_message_ = client_first().substr(gs2_header().size()) + "," + std::string(server_first) + "," +
                  final_without_proof;
  std::string signature = hmac_sha256(stored_key, auth_message_);
  std::string proof = client_key;
  for (std::size_t i = 0; i < proof.size(); ++i) proof[i] = static_cast<char>(proof[i] ^ signature[i]);
  std::string message = final_without_proof + ",p=" + base64_encode(proof);
  wipe(client_key);
  wipe(stored_key);
  wipe(signature);
  wipe(proof);
  expecting_final_ = true;
  return message;
}

Result<void> ScramClient::verify_server_final(std::string_view server_final) {
  if (!expecting_final_) return fail(ErrorKind::authentication, "SCRAM final message out of order");
  expecting_final_ = false;
  if (const auto err = attribute(server_final, 'e'); !err.empty()) {
    return fail(ErrorKind::authentication, "the server refused the SCRAM exchange: " + std::string(err));
  }
  const auto sig = base64_decode(attribute(server_final, 'v'));
  const std::string expected = hmac_sha256(server_key_, auth_message_);
  wipe(server_key_);
  if (!sig) return fail(ErrorKind::authentication, "the server's SCRAM signature is not base64");
  if (sig->size() != expected.size() || CRYPTO_memcmp(sig->data(), expected.data(), expected.size()) != 0) {
    return fail(ErrorKind::authentication, "the server's SCRAM signature is wrong");
  }
  return {};
}

}  // namespace pgwire
