#include "commands/window/native_menu_model.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace ondrel::json {

template <>
struct JsonRead<commands::NativeMenuRole> {
  static Read<commands::NativeMenuRole> read(const Json& value) {
    static constexpr std::array<std::string_view, 4> words{"edit", "view", "window", "help"};
    auto index = read_variant(value, words, "enum NativeMenuRole");
    if (!index) return Unexpected(std::move(index).error());
    return static_cast<commands::NativeMenuRole>(*index);
  }
};

}  // namespace ondrel::json

namespace ondrel::commands {
namespace {

constexpr std::string_view kEntryExpecting = "internally tagged enum NativeMenuEntry";

json::Read<NativeMenuItem> read_item(const Json& fields) {
  auto reader = json::RecordReader::open(fields, "struct variant NativeMenuEntry::Item", 5);
  if (!reader) return Unexpected(std::move(reader).error());
  NativeMenuItem item;
  reader->required("id", item.id);
  reader->required("label", item.label);
  reader->required("enabled", item.enabled);
  reader->optional("checked", item.checked);
  reader->optional("accelerator", item.accelerator);
  if (auto finished = reader->finish(); !finished) return Unexpected(std::move(finished).error());
  return item;
}

}  // namespace

// The tag comes from the key "kind" of an object, or from the first element of an array whose
// remaining elements are then the item's fields in order.
json::Read<NativeMenuEntry> NativeMenuEntry::from_json(const Json& value) {
  static constexpr std::array<std::string_view, 2> kinds{"item", "separator"};
  const Json* tag = nullptr;
  if (value.is_object()) {
    tag = json::member(value, "kind");
  } else if (value.is_array()) {
    if (!value.empty()) tag = &value.front();
  } else {
    return Unexpected(json::invalid_type(value, kEntryExpecting));
  }
  if (tag == nullptr) return Unexpected(json::missing_field("kind"));
  auto kind = json::read_variant(*tag, kinds, "variant identifier");
  if (!kind) return Unexpected(std::move(kind).error());
  if (*kind == 1) return NativeMenuEntry{NativeMenuSeparator{}};
  json::Read<NativeMenuItem> item = [&] {
    if (value.is_object()) return read_item(value);
    Json rest = Json::array();
    for (std::size_t i = 1; i < value.size(); ++i) rest.push_back(value[i]);
    return read_item(rest);
  }();
  if (!item) return Unexpected(std::move(item).error());
  return NativeMenuEntry{std::move(*item)};
}

json::Read<NativeSubmenu> NativeSubmenu::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct NativeSubmenu", 4);
  if (!reader) return Unexpected(std::move(reader).error());
  NativeSubmenu submenu;
  reader->required("id", submenu.id);
  reader->required("label", submenu.label);
  reader->required("items", submenu.items);
  reader->optional("role", submenu.role);
  if (auto finished = reader->finish(); !finished) return Unexpected(std::move(finished).error());
  return submenu;
}

json::Read<NativeMenuModel> NativeMenuModel::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct NativeMenuModel", 2);
  if (!reader) return Unexpected(std::move(reader).error());
  NativeMenuModel model;
  reader->required("appItems", model.app_items);
  reader->required("menus", model.menus);
  if (auto finished = reader->finish(); !finished) return Unexpected(std::move(finished).error());
  return model;
}

}  // namespace ondrel::commands
