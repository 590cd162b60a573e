#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "commands/dispatch/catalogue_agreement.hpp"
#include "commands/dispatch/command_catalogue.hpp"
#include "commands/dispatch/dispatcher.hpp"
#include "commands/dispatch/registered_commands.hpp"

namespace ondrel::commands {
namespace {

const CommandSpec* spec_of(std::string_view name) {
  for (const auto& spec : command_catalogue()) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

TEST(CommandCatalogue, CountsKindsAndOrder) {
  const auto catalogue = command_catalogue();
  ASSERT_EQ(catalogue.size(), 385u);
  EXPECT_EQ(std::count_if(catalogue.begin(), catalogue.end(),
                          [](const CommandSpec& s) { return s.kind == CommandKind::sync_command; }),
            49);
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const auto& spec = catalogue[i];
    EXPECT_TRUE(names.insert(spec.name).second) << spec.name;
    EXPECT_GE(spec.name.size(), kShortestCommandName);
    EXPECT_LE(spec.name.size(), kLongestCommandName);
    if (i > 0) {
      const auto& before = catalogue[i - 1];
      EXPECT_TRUE(before.name.size() < spec.name.size() ||
                  (before.name.size() == spec.name.size() && before.name < spec.name))
          << before.name << " / " << spec.name;
    }
    for (const auto& param : spec.params) {
      EXPECT_EQ(param.source == ParamSource::state, param.state != StateObject::none) << spec.name;
      if (param.source == ParamSource::state) {
        EXPECT_EQ(param.key, state_parameter_name(param.state));
      }
    }
  }
  EXPECT_EQ(catalogue.front().name, "cancel_sql");
  EXPECT_EQ(catalogue.back().name, "report_sql_transaction_statement_failure");
}

TEST(CommandCatalogue, CommandsPerFeatureArea) {
  std::map<int, int> per_area;
  for (const auto& spec : command_catalogue()) ++per_area[spec.subsystem];
  const std::map<int, int> expected = {
      {3, 52},  {4, 3},   {5, 40},  {6, 1},   {7, 2},   {8, 9},   {9, 15},  {10, 8},  {13, 1},
      {14, 7},  {16, 3},  {18, 1},  {19, 9},  {20, 3},  {26, 20}, {28, 19}, {32, 2},  {33, 2},
      {34, 10}, {35, 23}, {36, 1},  {37, 9},  {39, 13}, {40, 7},  {41, 5},  {42, 14}, {44, 9},
      {45, 11}, {46, 9},  {47, 12}, {50, 3},  {51, 5},  {52, 13}, {53, 14}, {54, 12}, {55, 18},
  };
  EXPECT_EQ(per_area, expected);
}

std::string describe(const CommandSpec& spec) {
  std::string out = std::string(spec.kind == CommandKind::sync_command ? "sync" : "async") + ":";
  for (const auto& p : spec.params) {
    switch (p.source) {
      case ParamSource::json: out += " " + std::string(p.key) + (p.optional ? "?" : ""); break;
      case ParamSource::channel: out += " " + std::string(p.key) + (p.optional ? "?" : "") + "(channel)"; break;
      case ParamSource::state: out += " state:" + std::string(p.key) + "#" + std::to_string(static_cast<int>(p.state)); break;
      case ParamSource::app: out += " app"; break;
      case ParamSource::window: out += " window"; break;
    }
    if (!p.record.empty()) out += "<" + std::string(p.record) + ">";
  }
  out += spec.errors == ErrorRecord::coded_error ? " coded" : spec.errors == ErrorRecord::line_error ? " line" : "";
  return out;
}

TEST(CommandCatalogue, LinesThatMatterToThePage) {
  const auto state_id = [](StateObject s) { return std::to_string(static_cast<int>(s)); };
  struct Case {
    const char* name;
    std::string description;
  };
  const Case cases[] = {
      {"read_data_compare_rows", "sync: compareId kind?<DataDiffKind> offset limit state:compares#" +
                                     state_id(StateObject::DataCompareState) + " line"},
      {"start_sql_query", "async: request<ExecuteSqlRequest> channel?(channel) state:profiles#" +
                              state_id(StateObject::ProfileStoreState) + " state:connections#" +
                              state_id(StateObject::ConnectionManager) + " app"},
      {"download_app_update", "async: updateRid onEvent(channel)"},
      {"journal_revert", "async: entryId onChanged<RevertOnChanged> state:profiles#" +
                             state_id(StateObject::ProfileStoreState) + " app"},
      {"view_as_roles", "async: profileId state:profiles#" + state_id(StateObject::ProfileStoreState) +
                            " state:connections#" + state_id(StateObject::ViewAsConnections)},
      {"close_import", "sync: importId state:imports#" + state_id(StateObject::ImportState)},
      {"discard_connection_import", "sync: state:imports#" + state_id(StateObject::ConnectionImportState)},
      {"reveal_main_window", "sync: failure? state:reveal#" + state_id(StateObject::WindowReveal) +
                                 " state:launch#" + state_id(StateObject::LaunchState) + " state:crashReporting#" +
                                 state_id(StateObject::CrashReporting) + " window"},
      {"save_diagram_export", "async: format fileName contents app coded"},
      {"list_terminal_shells", "async:"},
      {"report_sql_transaction_statement_failure",
       "sync: request<SqlTransactionIdentityRequest> state:transactions#" + state_id(StateObject::TransactionManager)},
  };
  for (const auto& c : cases) {
    const auto* spec = spec_of(c.name);
    ASSERT_NE(spec, nullptr) << c.name;
    EXPECT_EQ(describe(*spec), c.description) << c.name;
  }
}

// A catalogue command without a body answers like an unknown name; every body belongs to a
// catalogue command of the same kind.
TEST(RegisteredCommands, EveryRegisteredCommandIsInTheCatalogueWithItsKind) {
  std::vector<std::string_view> registered;
  for (const auto& binding : registered_commands().sorted) {
    registered.push_back(binding.name);
    const auto* spec = spec_of(binding.name);
    ASSERT_NE(spec, nullptr) << binding.name << " is not a catalogue command";
    EXPECT_EQ(spec->kind, binding.kind) << binding.name;
  }
  for (const auto& spec : command_catalogue()) {
    const bool is_registered = std::find(registered.begin(), registered.end(), spec.name) != registered.end();
    EXPECT_EQ(find_command(registered_commands(), spec.name) != nullptr, is_registered) << spec.name;
  }
}

// What a body may do differently from its catalogue entry: the page-visible parameters never
// differ; the wiring may be left out, and state objects may stand in for the application handle.
TEST(CatalogueAgreement, PageParametersAreTheContractTheWiringMayDiffer) {
  using S = StateObject;
  const auto json = [](std::string_view key) { return ParamSpec{key, ParamSource::json, false, {}, S::none}; };
  const auto opt = [](std::string_view key) { return ParamSpec{key, ParamSource::json, true, {}, S::none}; };
  const auto channel = [](std::string_view key) { return ParamSpec{key, ParamSource::channel, false, {}, S::none}; };
  const auto state = [](S object) { return ParamSpec{state_parameter_name(object), ParamSource::state, false, {}, object}; };
  const ParamSpec app{"app", ParamSource::app, false, {}, S::none};
  const ParamSpec window{"window", ParamSource::window, false, {}, S::none};
  const ParamSpec unknown_state{"counter", ParamSource::state, false, {}, S::none};
  struct Case {
    const char* name;
    std::vector<ParamSpec> entry;
    std::vector<ParamSpec> body;
    Disagreement expected;
  };
  const Case cases[] = {
      {"same list", {json("a"), state(S::ConnectionManager), app}, {json("a"), state(S::ConnectionManager), app},
       Disagreement::none},
      {"state objects at the handle's place", {json("a"), app},
       {json("a"), state(S::SecureStorageManager), state(S::ProfileStoreState)}, Disagreement::none},
      {"unused wiring left out", {opt("f"), state(S::WindowReveal), state(S::CrashReporting), window},
       {opt("f"), state(S::WindowReveal), window}, Disagreement::none},
      {"no parameters at all", {}, {}, Disagreement::none},
      {"a page parameter left out", {json("a"), json("b"), app}, {json("a"), app},
       Disagreement::page_parameter_left_out},
      {"the last page parameter left out", {json("a"), json("b")}, {json("a")}, Disagreement::page_parameter_left_out},
      {"page parameters swapped", {json("a"), json("b")}, {json("b"), json("a")},
       Disagreement::page_parameter_differs},
      {"a channel decoded as JSON", {channel("onEvent")}, {json("onEvent")}, Disagreement::page_parameter_differs},
      {"required where the catalogue has optional", {opt("a")}, {json("a")}, Disagreement::optional_differs},
      {"an extra page parameter", {json("a"), app}, {json("a"), json("b")}, Disagreement::page_parameter_not_listed},
      {"an extra page parameter at the end", {json("a")}, {json("a"), json("b")},
       Disagreement::page_parameter_not_listed},
      {"state decoded before a page parameter", {json("a"), state(S::ConnectionManager)},
       {state(S::ConnectionManager), json("a")}, Disagreement::page_parameter_left_out},
      {"a state object not given and no handle", {json("a"), state(S::ConnectionManager)},
       {json("a"), state(S::ProfileStoreState)}, Disagreement::state_not_given},
      {"a state type the catalogue does not know", {app}, {unknown_state}, Disagreement::state_unknown},
      {"a window the catalogue does not give", {json("a"), app}, {json("a"), window},
       Disagreement::app_or_window_not_given},
      {"the handle where the catalogue has none", {state(S::ConnectionManager)}, {app},
       Disagreement::app_or_window_not_given},
  };
  for (const auto& c : cases) {
    const CommandSpec entry{"test_command", CommandKind::sync_command, c.entry, ErrorRecord::app_error, 3};
    const Disagreement found = parameters_disagreement(entry, c.body);
    EXPECT_EQ(disagreement_text(found), disagreement_text(c.expected)) << c.name;
  }
}

// The same check at compile time, as the bindings use it, on real catalogue entries.
static_assert(binding_disagreement("set_window_title", CommandKind::sync_command,
                                   std::array{ParamSpec{"title", ParamSource::json, false, {}, StateObject::none},
                                              ParamSpec{"edited", ParamSource::json, false, {}, StateObject::none}}) ==
              Disagreement::none);
static_assert(binding_disagreement("set_window_title", CommandKind::async_command, std::array<ParamSpec, 0>{}) ==
              Disagreement::kind_differs);
static_assert(binding_disagreement("set_window_titles", CommandKind::sync_command, std::array<ParamSpec, 0>{}) ==
              Disagreement::not_in_catalogue);

}  // namespace
}  // namespace ondrel::commands
