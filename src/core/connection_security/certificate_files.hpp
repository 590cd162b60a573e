#pragma once
// Reading the small files a connection's TLS settings name: CA certificates, client certificates
// and keys. Every failure is a connection_invalid_input error naming the file.

#include <string>
#include <string_view>
#include <vector>

#include "contracts/error.hpp"
#include "base/expected.hpp"

namespace ondrel::connection_security {

inline constexpr std::size_t kMaxCertificateFileBytes = 1024 * 1024;

// "~", "~/..." and "~\..." start at the home folder (HOME, else USERPROFILE when HOME is unset);
// other paths have every "%d" replaced by it. Unchanged without a home folder or with an empty HOME.
std::string expand_home_path(std::string_view path);

// The whole file, or "Ondrel could not read the <purpose> <path>: <reason>.".
Expected<std::string, AppError> read_small_text_file(const std::string& path, std::string_view purpose);

struct CaCertificateFile {
  std::string path;                       // expanded
  std::string bytes;                      // the file as read
  std::vector<std::string> certificates;  // DER, at least one
};

// PEM blocks when the file has a PEM begin boundary, otherwise one DER certificate.
Expected<CaCertificateFile, AppError> read_ca_certificate_file(std::string_view path);

}  // namespace ondrel::connection_security
