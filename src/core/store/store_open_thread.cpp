#include "core/store/store_open_thread.hpp"

#include <pthread.h>

#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

namespace ondrel::store {

void open_metadata_store(StoreOpenJob job) {
  // Whatever after_open owns may be what a waiter is waiting for; it is let go last, after this
  // thread has released the store and its state, so the waiter never races this thread's clean-up.
  auto after_open = std::move(job.after_open);
  {
    StoreOpenJob own = std::move(job);
    std::error_code error;
    std::filesystem::create_directories(own.data_folder, error);
    if (error) {
      std::fprintf(stderr, "Ondrel could not create its data folder: %s\n", error.message().c_str());
      return;  // the loader and publisher fill their cells as they are dropped
    }
    own.key_loader.run();
    StoreOpenResult opened = own.manager.open_store(own.data_folder / kStoreFileName, own.steps);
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
