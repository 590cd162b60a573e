#include "core/connection_security/certificate_files.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "base/status_macros.hpp"
#include "core/connection_security/io_error_reason.hpp"

namespace ondrel::connection_security {
namespace {

constexpr std::string_view kPemBeginPrefix = "-----BEGIN ";

AppError read_error(std::string_view purpose, const std::string& path, std::string_view reason) {
  return AppError(ErrorCode::connection_invalid_input,
                  "Ondrel could not read the " + std::string(purpose) + " " + path + ": " + std::string(reason) + ".");
}

struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::vector<std::string> parse_certificates(const std::string& bytes) {
  std::vector<std::string> der;
  const bool pem = bytes.size() >= 11 && bytes.find(kPemBeginPrefix) != std::string::npos;
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())),
                                                &BIO_free);
  if (!bio) return der;
  const auto keep = [&der](X509* cert) {
    unsigned char* out = nullptr;
    const int length = i2d_X509(cert, &out);
    if (length > 0) der.emplace_back(reinterpret_cast<const char*>(out), static_cast<std::size_t>(length));
    OPENSSL_free(out);
    X509_free(cert);
  };
  if (pem) {
    while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) keep(cert);
  } else if (X509* cert = d2i_X509_bio(bio.get(), nullptr)) {
    keep(cert);
  }
  ERR_clear_error();
  return der;
}

}  // namespace

std::string expand_home_path(std::string_view path) {
  // An empty HOME means no home folder; only an unset one falls back to USERPROFILE.
  const char* home = std::getenv("HOME");
  if (home == nullptr) home = std::getenv("USERPROFILE");
  if (home == nullptr || *home == '\0') return std::string(path);
  const std::string home_text(home);
  if (path == "~") return home_text;
  if (path.starts_with("~/") || path.starts_with("~\\")) return home_text + "/" + std::string(path.substr(2));
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 1 < path.size() && path[i + 1] == 'd') {
      out += home_text;
      ++i;
    } else {
      out.push_back(path[i]);
    }
  }
  return out;
}

Expected<std::string, AppError> read_small_text_file(const std::string& path, std::string_view purpose) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec) return Unexpected(read_error(purpose, path, io_error_reason(ec)));
  // Only a regular file: opening a FIFO or a device could block or never end.
  if (!std::filesystem::is_regular_file(status)) return Unexpected(read_error(purpose, path, "not a file"));
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > kMaxCertificateFileBytes) {
    return Unexpected(read_error(purpose, path, "larger than 1 MB, so not a certificate file"));
  }
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
  if (!file) return Unexpected(read_error(purpose, path, io_error_reason(std::error_code(errno, std::generic_category()))));
  std::string bytes;
  char buffer[16384];
  while (true) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.append(buffer, n);
    if (bytes.size() > kMaxCertificateFileBytes) {
      return Unexpected(read_error(purpose, path, "larger than 1 MB, so not a certificate file"));
    }
    if (n < sizeof buffer) break;
  }
  if (std::ferror(file.get())) {
    return Unexpected(read_error(purpose, path, io_error_reason(std::error_code(EIO, std::generic_category()))));
  }
  return bytes;
}

Expected<CaCertificateFile, AppError> read_ca_certificate_file(std::string_view path) {
  CaCertificateFile ca;
  ca.path = expand_home_path(path);
  ONDREL_ASSIGN_OR_RETURN(auto bytes, read_small_text_file(ca.path, "CA certificate file"));
  ca.bytes = std::move(bytes);
  ca.certificates = parse_certificates(ca.bytes);
  if (ca.certificates.empty()) {
    return Unexpected(AppError(ErrorCode::connection_invalid_input,
                               "The CA certificate file " + ca.path +
                                   " holds no certificate Ondrel can read. Use a PEM file (-----BEGIN CERTIFICATE-----)"
                                   " or a DER certificate."));
  }
  return ca;
}

}  // namespace ondrel::connection_security
