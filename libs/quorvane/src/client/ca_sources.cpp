#include "quorvane/client/ca_sources.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstring>
#include <string_view>

#include "openssl_text/error_queue.hpp"

namespace quorvane {
namespace {

bool looks_like_pem(std::string_view text) {
  constexpr std::string_view begin = "-----BEGIN";
  if (text.size() <= 9) return false;
  if (text.starts_with(begin)) return true;
  for (std::size_t at = text.find(begin); at != std::string_view::npos; at = text.find(begin, at + 1)) {
    if (at > 0 && (text[at - 1] == '\n' || text[at - 1] == '\r')) return true;
  }
  return false;
}

TdsError invalid_data(std::string text) { return TdsError::io(IoKind::InvalidData, std::move(text)); }

// Certificate sections of PEM text, in order; other sections are passed over.
TdsResult<std::vector<Bytes>> pem_certificates(std::span<const std::uint8_t> text) {
  std::vector<Bytes> out;
  ERR_clear_error();
  BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  for (;;) {
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long len = 0;
    if (PEM_read_bio(bio, &name, &header, &data, &len) != 1) {
      const unsigned long err = ERR_peek_last_error();
      const bool at_end = ERR_GET_LIB(err) == ERR_LIB_PEM && ERR_GET_REASON(err) == PEM_R_NO_START_LINE;
      std::string reason = at_end ? std::string() : openssl_text::take_error_queue("");
      ERR_clear_error();
      BIO_free(bio);
      if (!at_end) return fail(invalid_data("Failed to parse PEM CA bundle: " + reason));
      return out;
    }
    if (std::strcmp(name, "CERTIFICATE") == 0) out.emplace_back(data, data + len);
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(data);
  }
}

}  // namespace

std::string ca_source_description(std::span<const std::uint8_t> bundle) {
  return "in-memory CA bundle (" + std::to_string(bundle.size()) + " bytes)";
}

TdsResult<std::vector<Bytes>> ca_source_certificates(std::span<const std::uint8_t> bundle) {
  std::span<const std::uint8_t> content = bundle;
  if (content.size() >= 3 && content[0] == 0xEF && content[1] == 0xBB && content[2] == 0xBF) content = content.subspan(3);
  const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
  std::vector<Bytes> certificates;
  if (looks_like_pem(text)) {
    auto read = pem_certificates(content);
    if (!read) return fail(read.error());
    certificates = std::move(*read);
  } else if (!content.empty()) {
    certificates.emplace_back(content.begin(), content.end());
  }
  if (certificates.empty()) {
    return fail(invalid_data("the CA source `" + ca_source_description(bundle) + "` contained no usable certificates"));
  }
  return certificates;
}

TdsResult<std::vector<Bytes>> load_ca_sources(const std::vector<Bytes>& sources) {
  std::vector<Bytes> all;
  for (const Bytes& source : sources) {
    auto certificates = ca_source_certificates(source);
    if (!certificates) return fail(certificates.error());
    for (Bytes& der : *certificates) {
      ERR_clear_error();
      const unsigned char* p = der.data();
      X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
      const bool whole = cert != nullptr && p == der.data() + der.size();
      X509_free(cert);
      if (!whole) {
        std::string reason = openssl_text::take_error_queue("");
        if (reason.empty()) reason = "trailing bytes after the certificate";
        return fail(invalid_data("the CA source `" + ca_source_description(source) +
                                 "` contains an invalid certificate: " + reason));
      }
      all.push_back(std::move(der));
    }
  }
  return all;
}

}  // namespace quorvane
