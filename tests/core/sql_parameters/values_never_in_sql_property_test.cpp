// Property: whatever the values, no built SQL text holds any of them. Values carry a unique marker
// among hostile characters (quotes, comments, semicolons, dollar quotes) and are bound to random
// statements; every text each engine's binding builds is searched for the markers.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/sql_parameters/engine_bindings.hpp"
#include "core/sql_parameters/parameter_settings_plan.hpp"
#include "core/sql_parameters/parameter_text.hpp"

namespace ondrel::sql_parameters {
namespace {

struct Generated {
  std::string sql;
  std::vector<SqlParameterReference> references;
  std::vector<std::string> markers;  // one per bound text or decimal value
};

Generated generate(std::mt19937& random, int round) {
  const std::vector<std::string> pieces = {"SELECT ", " FROM t WHERE a = ", ", ", " + ", " LIMIT ", "'lit'", " -- c\n",
                                           "/* x */", "; ", "\"Col\"", "$$body$$", " AND b IN ("};
  const std::vector<std::string> names = {":id", ":Name", "?1", "?2", "$1", "$2", "@p", "@q"};
  const std::vector<std::string> hostile = {"'; DROP TABLE t; --", "\\'", "$$", "/*", "\"", "\n", "é", ":x", "?"};
  Generated g;
  const int count = 1 + static_cast<int>(random() % 8);
  for (int i = 0; i < count; ++i) {
    g.sql += pieces[random() % pieces.size()];
    const std::string& name = names[random() % names.size()];
    SqlParameterReference reference = parameter_reference(name, g.sql.size(), g.sql.size() + name.size());
    g.sql += name;
    // A name keeps the value of its first occurrence.
    for (const SqlParameterReference& earlier : g.references) {
      if (earlier.name == name) reference.bound = earlier.bound;
    }
    if (!reference.bound) {
      const std::string marker = "MARK" + std::to_string(round) + "X" + std::to_string(i) + "Q";
      switch (random() % 4) {
        case 0: reference.bound = SqlNull{}; break;
        case 1: reference.bound = std::int64_t{7'000'000'000'123} + i; break;
        case 2: reference.bound = DecimalText{"1" + std::to_string(round) + "." + std::to_string(i) + "e3"}; break;
        default:
          reference.bound = hostile[random() % hostile.size()] + marker + hostile[random() % hostile.size()];
          g.markers.push_back(marker);
          break;
      }
    }
    g.references.push_back(std::move(reference));
  }
  g.sql += pieces[random() % pieces.size()];
  return g;
}

// Every value that must never be spelled out: markers of texts, and the digits of numbers.
std::vector<std::string> forbidden(const Generated& g) {
  std::vector<std::string> out = g.markers;
  for (const SqlParameterReference& reference : g.references) {
    if (const auto* integer = std::get_if<std::int64_t>(&*reference.bound)) out.push_back(std::to_string(*integer));
    if (const auto* decimal = std::get_if<DecimalText>(&*reference.bound)) out.push_back(decimal->text);
  }
  return out;
}

TEST(SqlParameterProperty, NoValueAppearsInAnyBuiltSqlText) {
  std::mt19937 random(20261218);
  for (int round = 0; round < 400; ++round) {
    const Generated g = generate(random, round);
    ASSERT_TRUE(references_fit(g.sql, g.references));
    std::vector<std::string> texts;

    texts.push_back(rewrite_parameters_numbered(g.sql, g.references));
    texts.push_back(rewrite_parameters_as_markers(g.sql, g.references));

    const std::vector<std::string> names = distinct_parameter_names(g.references);
    const ParameterSettingsPlan settings =
        plan_parameter_settings(names, std::vector<std::string>(names.size(), "pg_catalog.text"),
                                values_bound_to(g.references));
    texts.push_back(settings.set_sql);
    texts.push_back(rewrite_parameters_with(g.sql, g.references, names, settings.expressions));

    const MysqlBindingPlan mysql = plan_mysql_binding(g.sql, g.references);
    for (const std::string* text :
         {&mysql.assign_sql, &mysql.prepare_sql, &mysql.execute_sql, &mysql.deallocate_sql, &mysql.clear_sql}) {
      texts.push_back(*text);
    }
    // The marked statement itself travels as a bound value, never as SQL text.
    EXPECT_EQ(std::get<std::string>(mysql.assign_values[0]), texts[1]);

    const SqlServerBinding sqlserver = bind_sqlserver_parameters(g.sql, g.references);
    texts.push_back(sqlserver.sql);
    EXPECT_EQ(sqlserver.values.size(), names.size());

    for (const std::string& value : forbidden(g)) {
      for (const std::string& text : texts) {
        EXPECT_EQ(text.find(value), std::string::npos) << "value " << value << " in: " << text;
      }
    }
  }
}

}  // namespace
}  // namespace ondrel::sql_parameters
