#include "core/store/store_bootstrap.hpp"

#include <chrono>
#include <cstdio>
#include <utility>

#include "core/settings/process_settings.hpp"
#include "core/store/known_hosts_cache.hpp"
#include "core/store/settings_row.hpp"
#include "core/store/store_open_thread.hpp"
#include "platform/data_folder.hpp"
#include "platform/system_credential_store.hpp"

namespace ondrel::store {
namespace {

// The store thread's answer. It is handed over when the job that owns it is dropped, which happens
// after the store was published (or at once when the thread never ran), so whoever waits for the
// answer never sees the settings before the store is there.
class SettingsAnswer {
 public:
  explicit SettingsAnswer(std::promise<std::optional<SettingsDocument>> promise) : promise_(std::move(promise)) {}
  SettingsAnswer(const SettingsAnswer&) = delete;
  SettingsAnswer& operator=(const SettingsAnswer&) = delete;
  ~SettingsAnswer() { promise_.set_value(std::move(settings_)); }
  void keep(SettingsDocument settings) { settings_ = std::move(settings); }

 private:
  std::promise<std::optional<SettingsDocument>> promise_;
  std::optional<SettingsDocument> settings_;
};

// Everything after the open that needs the store, before it is published: the trusted host keys,
// then the stored settings, made current for the whole process.
void after_store_open(const std::shared_ptr<ProfileStore>& store, SettingsAnswer& answer) {
  reload_known_hosts_cache(store);
  if (!store) return;
  auto settings = load_settings(*store);
  if (!settings) return;
  settings::apply_process_settings(*settings);
  answer.keep(std::move(*settings));
}

}  // namespace

std::int64_t start_time_now_ms() {
  // Milliseconds of a 64-bit nanosecond clock always fit, so only a clock before 1970 needs care.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  return ms.count() < 0 ? 0 : static_cast<std::int64_t>(ms.count());
}

MetadataStoreBootstrap bootstrap_metadata_store(std::string_view app_identifier, std::int64_t start_time_ms) {
  MetadataStoreInputs inputs{
      .roaming_folder = Unexpected(std::string()),
      .keychain = std::make_shared<CredentialStoreMetadataKeychain>(platform::make_system_credential_store()),
      .steps = {},
  };
  // The platform answers its folder already named after the application; the roaming folder is
  // the one above it.
  if (auto folder = platform::application_data_folder()) {
    inputs.roaming_folder = folder->parent_path();
  } else {
    inputs.roaming_folder = Unexpected(std::move(folder).error());
  }
  return bootstrap_metadata_store(app_identifier, start_time_ms, std::move(inputs));
}

MetadataStoreBootstrap bootstrap_metadata_store(std::string_view app_identifier, std::int64_t start_time_ms,
                                                MetadataStoreInputs inputs) {
  // Interrupted scheduled-export runs are the only user of the start time, and that feature does
  // not keep runs in this store yet.
  (void)start_time_ms;

  MetadataStoreBootstrap record;
  if (inputs.roaming_folder) record.data_folder = *inputs.roaming_folder / std::filesystem::path(app_identifier);
  const std::filesystem::path base = record.data_folder.value_or(std::filesystem::path());
  record.store_path = base / kStoreFileName;
  record.marker_path = base / kBootstrapKeyFileName;

  auto [manager, loader] = SecureStorageManager::create(record.store_path, record.marker_path, inputs.keychain);
  record.secure_storage = std::make_shared<SecureStorageManager>(manager);
  auto [profiles, publisher] = ProfileStoreState::create();
  record.profiles = profiles;

  std::promise<std::optional<SettingsDocument>> promise;
  auto answer_future = promise.get_future();
  auto answer = std::make_shared<SettingsAnswer>(std::move(promise));

  if (!record.data_folder) {
    // Nothing to open: the dropped loader and publisher fill their cells with the fallback error,
    // and the answer is nothing.
    answer.reset();
    record.store_thread = std::move(answer_future);
    return record;
  }

  auto claimed = claim_store_folder(*record.data_folder);
  if (!claimed) {
    // Another process's store is left alone; the caller says so and ends.
    if (claimed.error().kind != StoreFolderRefusal::Kind::in_use) {
      std::fprintf(stderr, "%s\n", store_folder_refusal_line(*record.data_folder, claimed.error()).c_str());
    }
    record.folder_refusal = std::move(claimed).error();
    answer.reset();
    record.store_thread = std::move(answer_future);
    return record;
  }

  StoreOpenJob job{
      .data_folder = *record.data_folder,
      .manager = std::move(manager),
      .key_loader = std::move(loader),
      .publisher = std::move(publisher),
      .steps = std::move(inputs.steps),
      .after_open = [answer](const std::shared_ptr<ProfileStore>& store) { after_store_open(store, *answer); },
      .folder_lock = std::move(claimed).value(),
  };
  answer.reset();
  if (start_store_open_thread(std::move(job))) record.store_thread = std::move(answer_future);
  return record;
}

}  // namespace ondrel::store
