#pragma once
// Extra trusted roots given in memory: a PEM bundle (one or more certificates) or one DER
// certificate, as read from a CA file.

#include <span>
#include <string>
#include <vector>

#include "quorvane/tds/wire.hpp"

namespace quorvane {

// "in-memory CA bundle (n bytes)", n counting a byte-order mark too.
std::string ca_source_description(std::span<const std::uint8_t> bundle);

// The DER certificates of one bundle, in file order. A UTF-8 byte-order mark is dropped; content
// longer than 9 bytes that starts with "-----BEGIN", or holds it right after a line break, is PEM
// (sections other than certificates are skipped); other non-empty content is one DER certificate.
// Errors (I/O, invalid data): "Failed to parse PEM CA bundle: " + the reader's error; "the CA
// source `<description>` contained no usable certificates".
TdsResult<std::vector<Bytes>> ca_source_certificates(std::span<const std::uint8_t> bundle);

// Every bundle's certificates checked by the TLS library, in order: the first it rejects fails
// with "the CA source `<description>` contains an invalid certificate: " + its error. Answers the
// DER certificates it checked.
TdsResult<std::vector<Bytes>> load_ca_sources(const std::vector<Bytes>& sources);

}  // namespace quorvane
