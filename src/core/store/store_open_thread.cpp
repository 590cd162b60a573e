#include "core/store/store_open_thread.hpp"

#include <pthread.h>

#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

#include "core/store/store_folder.hpp"
#include "core/store/store_notes.hpp"

namespace ondrel::store {
namespace {

void write_line(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// What the steps noted: whatever was done on the user's behalf, and for a store that did not open
// its error with the reasons behind it, so that a failure never passes unseen.
void report_open(const StoreOpenResult& opened, StoreNotes notes) {
  for (const auto& notice : notes.notices) write_line("Ondrel's local store: " + notice);
  if (opened) return;
  std::string line = "Ondrel's local store did not open: " + std::string(opened.error().message());
  for (const auto& reason : notes.reasons) line += " (" + reason + ")";
  write_line(line);
}

}  // namespace

void open_metadata_store(StoreOpenJob job) {
  // Whatever after_open owns may be what a waiter is waiting for; it is let go last, after this
  // thread has released the store and its state, so the waiter never races this thread's clean-up.
  auto after_open = std::move(job.after_open);
  {
    StoreOpenJob own = std::move(job);
    if (!own.folder_lock) {
      auto claimed = claim_store_folder(own.data_folder);
      if (!claimed) {
        write_line(store_folder_refusal_line(own.data_folder, claimed.error()));
        return;  // the loader and publisher fill their cells as they are dropped
      }
      own.folder_lock = std::move(claimed).value();
    }
    own.publisher.hold(std::move(*own.folder_lock));
    (void)take_store_notes();
    own.key_loader.run();
    StoreOpenResult opened = own.manager.open_store(own.data_folder / kStoreFileName, own.steps);
    report_open(opened, take_store_notes());
    std::shared_ptr<ProfileStore> store = opened ? *opened : nullptr;
    if (store) {
      (void)store->seed_sample_profile(own.data_folder / "samples" / "ondrel-sample.db");
    }
    if (after_open) after_open(store);
    own.publisher.publish(std::move(opened));
  }
}

bool start_store_open_thread(StoreOpenJob job) {
  auto shared = std::make_shared<StoreOpenJob>(std::move(job));
  try {
    std::thread thread([shared]() mutable {
      // Linux keeps 15 characters of a thread name: "ondrel-store-open" shows as "ondrel-store-op".
      pthread_setname_np(pthread_self(), std::string(kStoreOpenThreadName).substr(0, 15).c_str());
      StoreOpenJob own = std::move(*shared);
      shared.reset();
      open_metadata_store(std::move(own));
    });
    thread.detach();
    return true;
  } catch (const std::system_error& failure) {
    std::fprintf(stderr, "Ondrel could not start its store thread: %s\n", failure.what());
    return false;  // shared goes with its cells filled by the dropped job
  }
}

}  // namespace ondrel::store
