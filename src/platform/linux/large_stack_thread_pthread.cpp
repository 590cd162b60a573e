#include <pthread.h>

#include <cstring>

#include "platform/large_stack_thread.hpp"

namespace ondrel::platform {

Expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& job) {
  pthread_attr_t attributes;
  if (int error = ::pthread_attr_init(&attributes); error != 0) return Unexpected(std::string(std::strerror(error)));
  int error = ::pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread{};
  if (error == 0) {
    error = ::pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
          (*static_cast<const std::function<void()>*>(data))();
          return nullptr;
        },
        const_cast<std::function<void()>*>(&job));
  }
  ::pthread_attr_destroy(&attributes);
  if (error != 0) return Unexpected(std::string(std::strerror(error)));
  ::pthread_join(thread, nullptr);
  return {};
}

}  // namespace ondrel::platform
