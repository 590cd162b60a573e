#include "core/store/store_open_thread.hpp"

#include <pthread.h>

#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

namespace ondrel::store {

void open_metadata_store(StoreOpenJob job) {
  std::error_code error;
  std::filesystem::create_directories(job.data_folder, error);
  if (error) {
    std::fprintf(stderr, "Ondrel could not create its data folder: %s\n", error.message().c_str());
    return;  // the job's loader and publisher fill their cells as they are dropped
  }
  job.key_loader.run();
  StoreOpenResult opened = job.manager.open_store(job.data_folder / kStoreFileName, job.steps);
  std::shared_ptr<ProfileStore> store = opened ? *opened : nullptr;
  if (store) {
    (void)store->seed_sample_profile(job.data_folder / "samples" / "ondrel-sample.db");
  }
  if (job.after_open) job.after_open(store);
  job.publisher.publish(std::move(opened));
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
