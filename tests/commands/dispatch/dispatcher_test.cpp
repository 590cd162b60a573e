// The dispatcher end to end through the headless shell, over a table of test commands that take
// every kind of parameter.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "commands/dispatch/argument_reader.hpp"
#include "commands/dispatch/command_answer.hpp"
#include "commands/dispatch/command_binding.hpp"
#include "commands/dispatch/command_parameters.hpp"
#include "commands/dispatch/dispatcher.hpp"
#include "commands/dispatch/headless_shell.hpp"
#include "contracts/coded_error.hpp"
#include "contracts/error.hpp"
#include "contracts/json_reader.hpp"
#include "core/runtime/oneshot.hpp"
#include "core/runtime/runtime.hpp"

namespace ondrel::commands {
namespace {

struct Counter {
  std::atomic<int> calls = 0;
};

struct Identity {
  std::string profile_id;
  std::optional<std::string> editor_id;
  static json::Read<Identity> from_json(const Json& value) {
    auto reader = json::RecordReader::open(value, "struct Identity", 2);
    if (!reader) return Unexpected(std::move(reader).error());
    Identity out;
    reader->required("profileId", out.profile_id);
    reader->optional("editorId", out.editor_id);
    if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
    return out;
  }
};

// Lets an asynchronous test command wait until the test releases it.
struct Gate {
  std::promise<void> opened;
  std::shared_future<void> future = opened.get_future().share();
};
Gate* g_gate = nullptr;

Json echo_of(const std::string& text, const std::optional<std::uint32_t>& count) {
  return Json{{"text", text}, {"count", count ? Json(*count) : Json(nullptr)}};
}

constexpr auto kEchoParameters =
    parameters(json_arg<std::string>("text"), optional_arg<std::uint32_t>("count"), state_arg<Counter>("counter"));

void sync_echo(CommandCall& call, const std::string& text, const std::optional<std::uint32_t>& count, Counter* counter) {
  ++counter->calls;
  call.resolve(echo_of(text, count));
}

asio::awaitable<void> async_echo(CommandCall& call, std::string& text, std::optional<std::uint32_t>& count,
                                 Counter* counter) {
  ++counter->calls;
  call.resolve(echo_of(text, count));
  co_return;
}

// Every parameter kind, in declaration order: the first failure is the one answered.
constexpr auto kEveryKindParameters =
    parameters(json_arg<bool>("flag"), json_arg<std::int64_t>("offset"), json_arg<double>("ratio"),
               json_arg<std::vector<std::string>>("ids"), json_arg<Identity>("identity"),
               state_arg<Counter>("counter"), app_arg(), window_arg());

void sync_every_kind(CommandCall& call, bool flag, std::int64_t offset, double /*ratio*/,
                     const std::vector<std::string>& ids, const Identity& identity, Counter* counter, AppHandle* app,
                     const std::shared_ptr<CallingWindow>& window) {
  ++counter->calls;
  call.resolve(Json{{"flag", flag},
                    {"offset", offset},
                    {"ids", ids.size()},
                    {"profileId", identity.profile_id},
                    {"window", std::string(window->label())},
                    {"hasApp", app != nullptr}});
}

struct Missing {};

constexpr auto kMissingStateParameters = parameters(json_arg<std::string>("text"), state_arg<Missing>("missing"));

void sync_missing_state(CommandCall& call, const std::string& /*text*/, Missing* /*missing*/) { call.resolve(nullptr); }

constexpr auto kNoParameters = parameters();

void sync_app_error(CommandCall& call) {
  answer(call, Expected<int, AppError>(Unexpected(AppError::of(ErrorCode::profile_not_found))));
}

constexpr auto kChannelParameters = parameters(channel_arg("onEvent", true), app_arg());

asio::awaitable<void> async_channel(CommandCall& call, std::shared_ptr<PageChannel>& channel, AppHandle* app) {
  channel->send(Json{{"event", "progress"}});
  app->emit("test-finished", Json{{"ok", true}});
  call.resolve(nullptr);
  co_return;
}

constexpr auto kGatedParameters = parameters(json_arg<std::string>("text"));

asio::awaitable<void> async_gated(CommandCall& call, std::string& text) {
  if (text == "wait") {
    auto future = g_gate->future;
    // Blocking here on purpose: the test needs a task that is still running.
    future.wait();
  }
  call.resolve(text);
  co_return;
}

asio::awaitable<void> async_faulting(CommandCall&) {
  throw std::runtime_error("body fault");
  co_return;
}

constexpr auto kTestTable = make_dispatch_table(std::array{
    uncatalogued_sync_binding<kEchoParameters, sync_echo>("cancel_sql"),  // shortest possible name
    uncatalogued_sync_binding<kEchoParameters, sync_echo>("report_sql_transaction_statement_failure"),  // longest
    uncatalogued_sync_binding<kEchoParameters, sync_echo>("test_sync_echo"),
    uncatalogued_async_binding<kEchoParameters, async_echo>("test_async_echo"),
    uncatalogued_sync_binding<kEveryKindParameters, sync_every_kind>("test_every_kind"),
    uncatalogued_sync_binding<kMissingStateParameters, sync_missing_state>("test_missing_state"),
    uncatalogued_sync_binding<kNoParameters, sync_app_error>("test_app_error"),
    uncatalogued_async_binding<kChannelParameters, async_channel>("test_async_channel"),
    uncatalogued_async_binding<kGatedParameters, async_gated>("test_async_gated"),
    uncatalogued_async_binding<kNoParameters, async_faulting>("test_async_faulting"),
});

class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest() : shell_(runtime_, kTestTable.view()) { shell_.states().manage(counter_); }

  runtime::Runtime runtime_{runtime::RuntimeOptions{.worker_threads = 2}};
  std::shared_ptr<Counter> counter_ = std::make_shared<Counter>();
  HeadlessShell shell_;
};

TEST_F(DispatcherTest, MatchesExactNamesOnly) {
  EXPECT_TRUE(shell_.call("cancel_sql", Json{{"text", "a"}}).resolved);
  EXPECT_TRUE(shell_.call("report_sql_transaction_statement_failure", Json{{"text", "a"}}).resolved);
  const std::vector<std::string> unknown = {"Cancel_sql", "cancel_sql ", "", "test_sync_ech", "test_sync_echo\n",
                                 std::string("test_sync_echo\0", 15), "x", std::string(41, 'a')};
  for (const auto& name : unknown) {
    auto answer = shell_.call(name, Json{{"text", "a"}});
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.value, Json("Command " + name + " not found"));
  }
  EXPECT_EQ(counter_->calls, 2) << "an unknown name never runs a body";
}

TEST_F(DispatcherTest, OptionalArgumentsNullOrAbsentAndExtraKeysIgnored) {
  const Json expected = Json{{"text", "hi"}, {"count", nullptr}};
  EXPECT_EQ(shell_.call("test_sync_echo", Json{{"text", "hi"}}).value, expected);
  EXPECT_EQ(shell_.call("test_sync_echo", Json{{"text", "hi"}, {"count", nullptr}}).value, expected);
  EXPECT_EQ(shell_.call("test_sync_echo", Json{{"text", "hi"}, {"other", 1}, {"Count", 4}}).value, expected);
  EXPECT_EQ(shell_.call("test_async_echo", Json{{"text", "hi"}, {"count", 3}}).value,
            (Json{{"text", "hi"}, {"count", 3}}));
}

TEST_F(DispatcherTest, DecodingFailuresArePlainStringsNamingKeyAndCommand) {
  struct Case {
    const char* command;
    CommandPayload payload;
    std::string text;
  };
  const Json good_identity = Json{{"profileId", "p"}};
  const Json every = Json{{"flag", true}, {"offset", 1}, {"ratio", 0.5}, {"ids", Json::array()}, {"identity", good_identity}};
  auto with = [&](const char* key, Json value) {
    Json payload = every;
    payload[key] = std::move(value);
    return payload;
  };
  const Case cases[] = {
      {"test_sync_echo", Json::object(),
       "invalid args `text` for command `test_sync_echo`: command test_sync_echo missing required key text"},
      {"test_async_echo", Json::object(),
       "invalid args `text` for command `test_async_echo`: command test_async_echo missing required key text"},
      {"test_sync_echo", Json{{"text", nullptr}},
       "invalid args `text` for command `test_sync_echo`: invalid type: null, expected a string"},
      {"test_sync_echo", Json{{"text", "a"}, {"count", -1}},
       "invalid args `count` for command `test_sync_echo`: invalid value: integer `-1`, expected u32"},
      {"test_sync_echo", Json::array({"a"}),
       "invalid args `text` for command `test_sync_echo`: command test_sync_echo missing required key text"},
      {"test_sync_echo", std::vector<std::uint8_t>{1, 2},
       "invalid args `text` for command `test_sync_echo`: command test_sync_echo expected a value for key text but "
       "the IPC call used a bytes payload"},
      {"test_every_kind", with("flag", "yes"),
       R"(invalid args `flag` for command `test_every_kind`: invalid type: string "yes", expected a boolean)"},
      {"test_every_kind", with("offset", 1.5),
       "invalid args `offset` for command `test_every_kind`: invalid type: floating point `1.5`, expected i64"},
      {"test_every_kind", with("ratio", Json::object()),
       "invalid args `ratio` for command `test_every_kind`: invalid type: map, expected f64"},
      {"test_every_kind", with("ids", Json::array({1})),
       "invalid args `ids` for command `test_every_kind`: invalid type: integer `1`, expected a string"},
      {"test_every_kind", with("identity", Json{{"editorId", "e"}}),
       "invalid args `identity` for command `test_every_kind`: missing field `profileId`"},
      {"test_every_kind", with("identity", true),
       "invalid args `identity` for command `test_every_kind`: invalid type: boolean `true`, expected struct Identity"},
      // Two bad arguments: only the first in declaration order is reported.
      {"test_every_kind", Json{{"offset", "x"}, {"flag", 3}},
       "invalid args `flag` for command `test_every_kind`: invalid type: integer `3`, expected a boolean"},
      {"test_missing_state", Json{{"text", "a"}}, "state not managed for field `missing` on command `test_missing_state`"},
      {"test_async_channel", Json{{"onEvent", "nope"}},
       R"(invalid args `onEvent` for command `test_async_channel`: invalid value: string "nope", expected a channel reference)"},
      {"test_async_channel", Json{{"onEvent", "__CHANNEL__:999"}},
       R"(invalid args `onEvent` for command `test_async_channel`: invalid value: string "__CHANNEL__:999", expected a channel reference)"},
      {"test_async_channel", Json{{"onEvent", 4}},
       "invalid args `onEvent` for command `test_async_channel`: invalid type: integer `4`, expected a channel reference"},
  };
  for (const auto& c : cases) {
    auto answer = shell_.call(c.command, c.payload);
    EXPECT_FALSE(answer.resolved) << c.text;
    EXPECT_EQ(answer.value, Json(c.text));
  }
  EXPECT_EQ(counter_->calls, 0) << "no body runs after a decoding failure";
}

TEST_F(DispatcherTest, EveryParameterKindReachesTheBody) {
  auto answer = shell_.call("test_every_kind", Json{{"flag", true},
                                                    {"offset", -3},
                                                    {"ratio", 2},
                                                    {"ids", Json::array({"a", "b"})},
                                                    {"identity", Json::array({"p1", nullptr})}});
  ASSERT_TRUE(answer.resolved) << answer.value.dump();
  EXPECT_EQ(answer.value, (Json{{"flag", true}, {"offset", -3}, {"ids", 2}, {"profileId", "p1"}, {"window", "main"}, {"hasApp", true}}));
}

TEST_F(DispatcherTest, BodyErrorsAreObjects) {
  auto answer = shell_.call("test_app_error", Json::object());
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.value, (Json{{"code", "profile_not_found"}, {"message", "This saved connection is no longer available."}}));
}

TEST_F(DispatcherTest, ChannelsAndEventsReachTheShell) {
  const auto channel = shell_.open_channel();
  auto answer = shell_.call("test_async_channel", Json{{"onEvent", "__CHANNEL__:" + std::to_string(channel)}});
  ASSERT_TRUE(answer.resolved) << answer.value.dump();
  EXPECT_EQ(shell_.channel_messages(channel), std::vector<Json>{(Json{{"event", "progress"}})});
  ASSERT_EQ(shell_.events().size(), 1u);
  EXPECT_EQ(shell_.events()[0].name, "test-finished");
}

TEST_F(DispatcherTest, FaultingAsyncBodyIsRejectedWithAText) {
  auto answer = shell_.call("test_async_faulting", Json::object());
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.value, Json("command test_async_faulting stopped on an internal fault"));
}

TEST(DispatcherTiming, SyncAnswersBeforeDispatchReturnsAsyncAlwaysLater) {
  runtime::Runtime runtime(runtime::RuntimeOptions{.worker_threads = 1});
  HeadlessShell shell(runtime, kTestTable.view());
  shell.states().manage(std::make_shared<Counter>());
  Gate gate;
  g_gate = &gate;
  // Occupy the only worker so that no asynchronous task can answer yet.
  auto blocker = shell.call_async("test_async_gated", Json{{"text", "wait"}});
  auto sync_answer = shell.call_async("test_sync_echo", Json::object());
  EXPECT_EQ(sync_answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  auto async_answer = shell.call_async("test_async_echo", Json::object());
  EXPECT_EQ(async_answer.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout)
      << "an asynchronous command, even with a missing argument, is answered from its task";
  gate.opened.set_value();
  EXPECT_EQ(async_answer.get().value,
            Json("invalid args `text` for command `test_async_echo`: command test_async_echo missing required key text"));
  EXPECT_EQ(blocker.get().value, Json("wait"));
  g_gate = nullptr;
}

TEST(DispatcherTiming, LaterAsyncCallMayBeAnsweredFirst) {
  runtime::Runtime runtime(runtime::RuntimeOptions{.worker_threads = 2});
  HeadlessShell shell(runtime, kTestTable.view());
  Gate gate;
  g_gate = &gate;
  auto first = shell.call_async("test_async_gated", Json{{"text", "wait"}});
  auto second = shell.call_async("test_async_gated", Json{{"text", "quick"}});
  EXPECT_EQ(second.get().value, Json("quick"));
  EXPECT_EQ(first.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  gate.opened.set_value();
  EXPECT_EQ(first.get().value, Json("wait"));
  g_gate = nullptr;
}

}  // namespace
}  // namespace ondrel::commands

namespace ondrel::commands {
namespace {

TEST(CommandAnswer, ErrorRecordsAndValuesInTheirJsonForms) {
  struct Seen {
    std::optional<Json> resolved;
    std::optional<Json> rejected;
  };
  // The responder is used up by the answer; what it saw lives on in `Seen`.
  struct Capture final : Responder {
    explicit Capture(Seen* seen) : seen(seen) {}
    Seen* seen;
    void resolve(Json value) override { seen->resolved = std::move(value); }
    void reject(Json value) override { seen->rejected = std::move(value); }
  };
  const CommandContext context;
  auto run = [&](auto outcome) {
    Seen seen;
    CommandCall call("test_sync_echo", Json::object(), std::make_unique<Capture>(&seen), context, nullptr);
    answer(call, std::move(outcome));
    EXPECT_TRUE(call.answered());
    return std::make_pair(seen.resolved, seen.rejected);
  };
  auto coded = run(Expected<int, CodedError>(Unexpected(CodedError{"backup_failed", "The backup stopped."})));
  EXPECT_EQ(coded.second->dump(), R"({"code":"backup_failed","message":"The backup stopped."})");
  auto nothing = run(Expected<void, AppError>());
  EXPECT_EQ(*nothing.first, Json(nullptr));
  auto list = run(Expected<std::vector<std::optional<std::string>>, AppError>(
      std::vector<std::optional<std::string>>{"a", std::nullopt}));
  EXPECT_EQ(list.first->dump(), R"(["a",null])");
}

}  // namespace
}  // namespace ondrel::commands
