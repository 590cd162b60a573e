// The settings reader must accept any JSON value: it never fails or crashes, the document it gives
// always writes, and reading what it wrote gives the same document again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "contracts/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = ondrel::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  const ondrel::SettingsDocument document = ondrel::SettingsDocument::from_payload_json(std::move(*parsed));
  const auto text = ondrel::settings_document_to_json(document);
  if (!text) std::abort();
  auto reparsed = ondrel::json::parse(*text);
  if (!reparsed) std::abort();
  if (!(ondrel::SettingsDocument::from_payload_json(std::move(*reparsed)) == document)) std::abort();
  return 0;
}
