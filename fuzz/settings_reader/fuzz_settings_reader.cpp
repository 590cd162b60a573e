// The settings reader must accept any JSON value: it never fails or crashes, and the document it
// gives always writes. Reading what was written settles after one more cycle: a text cut at its
// length limit may end in a blank that the next read trims, and nothing changes after that.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "contracts/settings.hpp"

namespace {

ondrel::SettingsDocument write_and_read(const ondrel::SettingsDocument& document) {
  const auto text = ondrel::settings_document_to_json(document);
  if (!text) std::abort();
  auto parsed = ondrel::json::parse(*text);
  if (!parsed) std::abort();
  return ondrel::SettingsDocument::from_payload_json(std::move(*parsed));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = ondrel::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  const ondrel::SettingsDocument document = ondrel::SettingsDocument::from_payload_json(std::move(*parsed));
  if (document.version != ondrel::kSettingsVersion) std::abort();
  const ondrel::SettingsDocument settled = write_and_read(document);
  if (!(write_and_read(settled) == settled)) std::abort();
  return 0;
}
