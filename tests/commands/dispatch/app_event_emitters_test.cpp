#include <gtest/gtest.h>

#include "commands/dispatch/app_event_emitters.hpp"
#include "commands/dispatch/headless_shell.hpp"
#include "core/runtime/runtime.hpp"

namespace ondrel::commands {
namespace {

TEST(AppEventEmitters, EmitToThePage) {
  runtime::Runtime runtime(runtime::RuntimeOptions{.worker_threads = 1});
  auto shell = std::make_shared<HeadlessShell>(runtime);
  auto emit = make_app_event_emitter(shell);
  auto emit_backup = make_backup_job_emitter(shell);
  emit("data-export-progress", Json{{"rows", 10}});
  emit_backup(Json{{"jobId", "j1"}});
  const auto events = shell->events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "data-export-progress");
  EXPECT_EQ(events[0].payload, (Json{{"rows", 10}}));
  EXPECT_EQ(events[1].name, "backup-job");
  EXPECT_EQ(events[1].payload, (Json{{"jobId", "j1"}}));
  make_app_event_emitter(nullptr)("ignored", Json());
}

}  // namespace
}  // namespace ondrel::commands
