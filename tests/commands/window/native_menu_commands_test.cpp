#include <gtest/gtest.h>

#include <string>

#include "contracts/json.hpp"
#include "window_command_fixture.hpp"

namespace ondrel::commands::window_testing {
namespace {

// A full model as the page sends it.
constexpr const char* kModel = R"({
  "appItems": [{"kind": "item", "id": "about", "label": "About Ondrel", "enabled": true}],
  "menus": [
    {"id": "file", "label": "File", "items": [
      {"kind": "item", "id": "title-bar:new-tab", "label": "New tab", "enabled": true, "accelerator": "CmdOrCtrl+T"},
      {"kind": "separator"},
      {"kind": "item", "id": "title-bar:close-tab", "label": "Close tab", "enabled": false, "checked": false,
       "accelerator": null}
    ]},
    {"id": "edit", "label": "Edit", "role": "edit", "items": []},
    {"id": "help", "label": "Help", "role": null, "items": [{"kind": "separator", "id": "ignored", "label": 5}]}
  ]
})";

Json model_with(const char* entry) {
  Json model = Json::parse(kModel);
  model["menus"][0]["items"].push_back(Json::parse(entry));
  return model;
}

TEST_F(WindowCommands, WellFormedMenuModelsAnswerNull) {
  const Json models[] = {
      Json::parse(kModel),
      Json{{"appItems", Json::array()}, {"menus", Json::array()}},
      model_with(R"({"kind": "item", "id": "x", "label": "X", "enabled": true, "accelerator": null, "extra": [1]})"),
      // An entry may come as an array with its tag first and the item's fields in order.
      model_with(R"(["item", "x", "X", true, null, "CmdOrCtrl+X"])"),
      model_with(R"(["separator", "anything"])"),
      // Positional records.
      Json::array({Json::array(), Json::array({Json::array({"file", "File", Json::array(), "help"})})}),
  };
  for (const auto& model : models) {
    SCOPED_TRACE(model.dump());
    auto answer = call("set_native_menu", Json{{"model", model}});
    EXPECT_TRUE(answer.resolved) << answer.value.dump();
    EXPECT_EQ(answer.value, nullptr);
  }
}

TEST_F(WindowCommands, MalformedMenuModelsFailWithTheDecoderMessage) {
  struct Case {
    Json model;
    std::string detail;
  };
  const Case cases[] = {
      {model_with(R"({"kind": "item", "id": "x", "label": "X"})"), "missing field `enabled`"},
      {model_with(R"({"kind": "item", "id": "x", "label": "X", "enabled": "yes"})"),
       R"(invalid type: string "yes", expected a boolean)"},
      {model_with(R"({"kind": "item", "id": "x", "label": "X", "enabled": true, "checked": 1})"),
       "invalid type: integer `1`, expected a boolean"},
      {model_with(R"({"kind": "submenu", "id": "x"})"), "unknown variant `submenu`, expected `item` or `separator`"},
      {model_with(R"({"kind": "Item", "id": "x", "label": "X", "enabled": true})"),
       "unknown variant `Item`, expected `item` or `separator`"},
      {model_with(R"({"id": "x", "label": "X", "enabled": true})"), "missing field `kind`"},
      {model_with(R"({"kind": 3})"), "invalid type: integer `3`, expected variant identifier"},
      {model_with(R"("separator")"), R"(invalid type: string "separator", expected internally tagged enum NativeMenuEntry)"},
      {model_with(R"([])"), "missing field `kind`"},
      {model_with(R"(["item", "x"])"), "invalid length 1, expected struct variant NativeMenuEntry::Item with 5 elements"},
      {Json{{"appItems", Json::array()}}, "missing field `menus`"},
      {Json{{"menus", Json::array()}}, "missing field `appItems`"},
      {Json{{"appItems", Json::object()}, {"menus", Json::array()}}, "invalid type: map, expected a sequence"},
      {Json("menu"), R"(invalid type: string "menu", expected struct NativeMenuModel)"},
      {Json{{"appItems", Json::array()}, {"menus", Json::array({Json{{"id", "file"}, {"items", Json::array()}}})}},
       "missing field `label`"},
      {Json{{"appItems", Json::array()}, {"menus", Json::array({true})}},
       "invalid type: boolean `true`, expected struct NativeSubmenu"},
      {Json{{"appItems", Json::array()},
            {"menus", Json::array({Json{{"id", "f"}, {"label", "F"}, {"items", Json::array()}, {"role", "file"}}})}},
       "unknown variant `file`, expected one of `edit`, `view`, `window`, `help`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model.dump());
    auto answer = call("set_native_menu", Json{{"model", c.model}});
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.value, invalid_args("set_native_menu", "model", c.detail));
  }
  auto missing = call("set_native_menu", Json::object());
  EXPECT_EQ(missing.value, invalid_args("set_native_menu", "model", "command set_native_menu missing required key model"));
}

}  // namespace
}  // namespace ondrel::commands::window_testing
