#pragma once
// A headless application for the lifecycle commands: a runtime, the headless shell with window
// "main" and a connection manager, and optionally a real store opened the way start-up opens it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/headless_shell.hpp"
#include "core/connections/connection_manager.hpp"
#include "core/runtime/runtime.hpp"
#include "core/store/store_bootstrap.hpp"
#include "platform/in_memory_credential_store.hpp"
#include "support/temp_folder.hpp"

namespace ondrel::commands::testing {

using ScratchFolder = test_support::TempFolder;

struct LifecycleApp {
  runtime::Runtime runtime{runtime::RuntimeOptions{.worker_threads = 2}};
  HeadlessShell shell{runtime};
  std::shared_ptr<connections::ConnectionManager> connections = std::make_shared<connections::ConnectionManager>();
  CommandContext context{&shell, &shell.states(), &runtime};

  explicit LifecycleApp(bool with_manager = true) {
    shell.add_window("main", HeadlessWindow{.visible = true, .title = "Ondrel", .actions = {}, .refusal = {}});
    if (with_manager) shell.states().manage(connections);
  }
  ~LifecycleApp() { runtime.shutdown(); }
};

// A store opened and published in `folder` as start-up does it, registered with the app.
inline std::shared_ptr<store::ProfileStoreState> open_store(LifecycleApp& app, const std::filesystem::path& folder) {
  store::MetadataStoreInputs inputs{
      .roaming_folder = folder,
      .keychain = std::make_shared<store::CredentialStoreMetadataKeychain>(
          std::make_shared<platform::InMemoryCredentialStore>()),
      .steps = {}};
  auto record = store::bootstrap_metadata_store("com.ondrel.app", 0, std::move(inputs));
  if (record.store_thread) record.store_thread->get();
  app.shell.states().manage(record.profiles);
  return record.profiles;
}

}  // namespace ondrel::commands::testing
