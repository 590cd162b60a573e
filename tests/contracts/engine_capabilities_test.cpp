#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "contracts/engine_capabilities.hpp"
#include "contracts/json.hpp"

namespace ondrel {
namespace {

using F = EngineFeature;

TEST(EngineCapabilities, BuiltInTableHoldsTheSixEnginesInKeyOrder) {
  const auto& registry = EngineCapabilities::load();
  std::vector<std::string> engines;
  for (const auto& [engine, record] : registry) engines.push_back(engine);
  EXPECT_EQ(engines, (std::vector<std::string>{"duckdb", "mariadb", "mysql", "postgresql", "sqlite", "sqlserver"}));
  EXPECT_EQ(kEngineFeatureCount, 32u);
  EXPECT_EQ(find_engine_capabilities("sqlserver")->label, "SQL Server");
  EXPECT_EQ(find_engine_capabilities("postgresql")->label, "PostgreSQL");
}

TEST(EngineCapabilities, DocumentIsPrettyPrintedInContractOrder) {
  const Json document = *json::parse(engine_capabilities_document());
  std::vector<std::string> engines;
  for (const auto& [engine, record] : document.items()) {
    engines.push_back(engine);
    ASSERT_EQ(record.size(), 33u);
    auto key = record.begin();
    EXPECT_EQ(key.key(), "label");
    for (std::size_t i = 0; i < kEngineFeatureCount; ++i) {
      ++key;
      EXPECT_EQ(key.key(), engine_feature_key(static_cast<EngineFeature>(i)));
    }
  }
  EXPECT_EQ(engines, (std::vector<std::string>{"postgresql", "mysql", "mariadb", "sqlite", "sqlserver", "duckdb"}));
  EXPECT_EQ(std::string(engine_capabilities_document()), document.dump(2) + "\n");
}

TEST(EngineCapabilities, LookupIsExactCaseAndUnknownEnginesSupportNothing) {
  for (const std::string_view engine : {"PostgreSQL", "SQLite", "postgres", "", "postgresql "}) {
    EXPECT_EQ(find_engine_capabilities(engine), nullptr) << engine;
    for (std::size_t i = 0; i < kEngineFeatureCount; ++i) EXPECT_FALSE(engine_supports(engine, static_cast<F>(i)));
  }
}

TEST(EngineCapabilities, FlagsMatchTheContract) {
  for (const auto& [engine, record] : EngineCapabilities::load()) EXPECT_FALSE(record.supports(F::jsonPathFilters));
  for (std::size_t i = 0; i < kEngineFeatureCount; ++i) {
    const auto feature = static_cast<F>(i);
    const bool duck = feature == F::sqlExecution || feature == F::sqlCancellation || feature == F::sqlCompletion ||
                      feature == F::catalogIndex || feature == F::tableBrowsing;
    EXPECT_EQ(engine_supports("duckdb", feature), duck) << engine_feature_key(feature);
    const bool mariadb_differs = feature == F::entraIdSignIn || feature == F::cloudSqlIamSignIn;
    EXPECT_EQ(engine_supports("mysql", feature) != engine_supports("mariadb", feature), mariadb_differs)
        << engine_feature_key(feature);
  }
  for (const F feature : {F::viewAsRole, F::lockForecast, F::editorWriteUndo, F::writePreview}) {
    for (const auto& [engine, record] : EngineCapabilities::load()) {
      EXPECT_EQ(record.supports(feature), engine == "postgresql") << engine << " " << engine_feature_key(feature);
    }
  }
  for (const auto& [engine, record] : EngineCapabilities::load()) {
    EXPECT_EQ(record.supports(F::sqlServerAdmin), engine == "sqlserver") << engine;
  }
  EXPECT_FALSE(engine_supports("sqlite", F::tableAccess));
  EXPECT_TRUE(engine_supports("sqlite", F::backupRestore));
  EXPECT_FALSE(engine_supports("sqlserver", F::sessionRecorder));
  EXPECT_TRUE(engine_supports("sqlserver", F::entraIdSignIn));
}

TEST(EngineCapabilities, ConcurrentFirstLookupsShareOneRegistry) {
  std::vector<const EngineCapabilityRegistry*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = &EngineCapabilities::load(); });
  }
  for (auto& t : threads) t.join();
  for (const auto* registry : seen) EXPECT_EQ(registry, seen.front());
}

// A built-in document with one record changed by `edit`.
std::string document_with(const std::function<void(Json&)>& edit) {
  Json document = *json::parse(engine_capabilities_document());
  edit(document["mysql"]);
  return document.dump(2);
}

TEST(EngineCapabilities, StrictParseRefusesEveryFault) {
  std::string duplicated = document_with([](Json&) {});
  const auto at = duplicated.find("\"backupRestore\": true");
  duplicated.insert(at, "\"backupRestore\": true,\n    ");
  const struct {
    std::string document;
    std::string error;
  } cases[] = {
      {document_with([](Json& r) { r.erase("backupRestore"); }), "engine \"mysql\": missing key \"backupRestore\""},
      {document_with([](Json& r) { r.erase("label"); }), "engine \"mysql\": missing key \"label\""},
      {document_with([](Json& r) { r["tableSorting"] = true; }), "engine \"mysql\": unknown key \"tableSorting\""},
      {document_with([](Json& r) { r["diagrams"] = "true"; }), "engine \"mysql\": \"diagrams\" is not a boolean"},
      {document_with([](Json& r) { r["diagrams"] = 1; }), "engine \"mysql\": \"diagrams\" is not a boolean"},
      {document_with([](Json& r) { r["label"] = nullptr; }), "engine \"mysql\": \"label\" is not a string"},
      {document_with([](Json& r) { r = Json::array(); }), "engine \"mysql\": value is not an object"},
      {duplicated, "duplicate key \"backupRestore\""},
      {"[]", "the document is not a JSON object"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_engine_capabilities(c.document);
    ASSERT_FALSE(parsed) << c.error;
    EXPECT_EQ(parsed.error(), c.error);
  }
  for (const std::string trailing : {"{} x", "{}{}", "{\"a\":"}) {
    EXPECT_FALSE(parse_engine_capabilities(trailing)) << trailing;
  }
  EXPECT_TRUE(parse_engine_capabilities(" \n{}\n "));
  EXPECT_TRUE(parse_engine_capabilities(document_with([](Json& r) { r["label"] = "My SQL"; })));
}

TEST(EngineCapabilitiesDeathTest, BrokenDocumentIsAFaultWithTheParserError) {
  const std::string broken = document_with([](Json& r) { r["writeUndo"] = "true"; });
  EXPECT_DEATH(engine_capabilities_or_fault(broken),
               "checked-in engine capability contract must be valid: engine \"mysql\": \"writeUndo\" is not a boolean");
}

}  // namespace
}  // namespace ondrel
