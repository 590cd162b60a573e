// Dispatch cost per call. "match" is the name lookup alone; "sync" is a whole synchronous call
// (building the call, matching, decoding one argument, the body and the answer); "async" adds the
// task spawn and waits until every answer has arrived, so it is throughput across the workers.

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>

#include "commands/dispatch/command_binding.hpp"
#include "commands/dispatch/command_catalogue.hpp"
#include "commands/dispatch/command_parameters.hpp"
#include "commands/dispatch/dispatcher.hpp"
#include "core/runtime/runtime.hpp"

namespace ondrel::commands {
namespace {

std::atomic<long> g_answers{0};

class CountingResponder final : public Responder {
 public:
  void resolve(Json) override { g_answers.fetch_add(1, std::memory_order_relaxed); }
  void reject(Json) override { g_answers.fetch_add(1, std::memory_order_relaxed); }
};

constexpr auto kValueParameters = parameters(json_arg<std::uint32_t>("value"));

void trivial_sync(CommandCall& call, std::uint32_t /*value*/) { call.resolve(nullptr); }

asio::awaitable<void> trivial_async(CommandCall& call, std::uint32_t /*value*/) {
  call.resolve(nullptr);
  co_return;
}

constexpr auto kTable =
    make_dispatch_table(std::array{uncatalogued_sync_binding<kValueParameters, trivial_sync>("bench_trivial_sync"),
                                   uncatalogued_async_binding<kValueParameters, trivial_async>("bench_trivial_async")});

void BM_MatchCatalogueName(benchmark::State& state) {
  // Matching over a table as large as the catalogue: the longest run of same-length names.
  std::vector<CommandBinding> all;
  for (const auto& spec : command_catalogue()) {
    all.push_back(uncatalogued_sync_binding<kValueParameters, trivial_sync>(spec.name));
  }
  std::array<std::uint16_t, kNameLengthSlots> starts{};
  std::size_t next = 0;
  for (std::size_t slot = 0; slot < kNameLengthSlots; ++slot) {
    while (next < all.size() && all[next].name.size() < kShortestCommandName + slot) ++next;
    starts[slot] = static_cast<std::uint16_t>(next);
  }
  const DispatchView view{all, starts};
  const std::string name = "update_connection_profile_details";
  for (auto _ : state) {
    benchmark::DoNotOptimize(find_command(view, name));
  }
}
BENCHMARK(BM_MatchCatalogueName);

void BM_DispatchSync(benchmark::State& state) {
  runtime::Runtime runtime(runtime::RuntimeOptions{.worker_threads = 2});
  CommandContext context{nullptr, nullptr, &runtime};
  const Json payload = Json{{"value", 7}};
  for (auto _ : state) {
    CommandCall call("bench_trivial_sync", payload, std::make_unique<CountingResponder>(), context, nullptr);
    benchmark::DoNotOptimize(dispatch_command(kTable.view(), std::move(call)));
  }
}
BENCHMARK(BM_DispatchSync);

void BM_DispatchAsync(benchmark::State& state) {
  runtime::Runtime runtime(runtime::RuntimeOptions{.worker_threads = 4});
  CommandContext context{nullptr, nullptr, &runtime};
  const Json payload = Json{{"value", 7}};
  long sent = 0;
  const long before = g_answers.load();
  for (auto _ : state) {
    CommandCall call("bench_trivial_async", payload, std::make_unique<CountingResponder>(), context, nullptr);
    benchmark::DoNotOptimize(dispatch_command(kTable.view(), std::move(call)));
    ++sent;
  }
  while (g_answers.load() - before < sent) {
  }
}
BENCHMARK(BM_DispatchAsync)->UseRealTime();

}  // namespace
}  // namespace ondrel::commands

BENCHMARK_MAIN();
