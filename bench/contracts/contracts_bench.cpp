// Figures for the shared contracts on the hot paths: making and writing errors, capability lookups,
// and reading and writing the settings document.

#include <benchmark/benchmark.h>

#include "contracts/engine_capabilities.hpp"
#include "contracts/error.hpp"
#include "contracts/settings.hpp"

namespace {

using namespace ondrel;

void BM_ConstantError(benchmark::State& state) {
  for (auto _ : state) {
    AppError error = AppError::of(ErrorCode::profile_not_found);
    benchmark::DoNotOptimize(error);
  }
}
BENCHMARK(BM_ConstantError);

void BM_ErrorWithDetailAndEngine(benchmark::State& state) {
  for (auto _ : state) {
    AppError error = AppError::with_detail(AppError::of(ErrorCode::connection_authentication_failed),
                                           "  password authentication failed for user \"app\"\n");
    error = AppError::for_engine(std::move(error), "postgresql");
    benchmark::DoNotOptimize(error);
  }
}
BENCHMARK(BM_ErrorWithDetailAndEngine);

void BM_ErrorJsonText(benchmark::State& state) {
  const AppError error = AppError::of(ErrorCode::sql_plan_expired);
  for (auto _ : state) benchmark::DoNotOptimize(error.to_json_text());
}
BENCHMARK(BM_ErrorJsonText);

void BM_CapabilityLookup(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(engine_supports("sqlserver", EngineFeature::queryPlans));
}
BENCHMARK(BM_CapabilityLookup);

void BM_SettingsReadAndWrite(benchmark::State& state) {
  const std::string text = *settings_document_to_json(SettingsDocument::defaults());
  for (auto _ : state) {
    auto parsed = json::parse(text);
    const SettingsDocument document = SettingsDocument::from_payload_json(std::move(*parsed));
    benchmark::DoNotOptimize(settings_document_to_json(document));
  }
}
BENCHMARK(BM_SettingsReadAndWrite);

}  // namespace

BENCHMARK_MAIN();
