#pragma once
// The long-lived state objects registered at start-up, found by type. Filled before the event loop
// starts and only read afterwards, so lookups take no lock.

#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace ondrel::commands {

class StateRegistry {
 public:
  // Registers `object` as the one object of type T; a second registration of T is ignored and
  // answers false.
  template <class T>
  bool manage(std::shared_ptr<T> object) {
    if (find<T>() != nullptr) return false;
    objects_.emplace_back(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(object)));
    return true;
  }

  template <class T>
  T* find() const noexcept {
    for (const auto& [type, object] : objects_) {
      if (type == std::type_index(typeid(T))) return static_cast<T*>(object.get());
    }
    return nullptr;
  }

 private:
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> objects_;
};

}  // namespace ondrel::commands
