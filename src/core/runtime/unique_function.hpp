#pragma once
// A move-only callable wrapper: std::function needs copyable targets, and the completions we store
// (coroutine resumers, blocking jobs that own guards) are move-only.

#include <cassert>
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace ondrel::runtime {

template <class Signature>
class UniqueFunction;

template <class R, class... Args>
class UniqueFunction<R(Args...)> {
 public:
  UniqueFunction() = default;
  UniqueFunction(std::nullptr_t) noexcept {}

  template <class F>
    requires(!std::same_as<std::decay_t<F>, UniqueFunction>) && std::invocable<std::decay_t<F>&, Args...>
  UniqueFunction(F&& target) : impl_(std::make_unique<Impl<std::decay_t<F>>>(std::forward<F>(target))) {}

  explicit operator bool() const noexcept { return impl_ != nullptr; }

  R operator()(Args... args) {
    assert(impl_);
    return impl_->call(std::forward<Args>(args)...);
  }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual R call(Args... args) = 0;
  };
  template <class F>
  struct Impl final : Base {
    template <class G>
    explicit Impl(G&& target) : target(std::forward<G>(target)) {}
    R call(Args... args) override { return std::invoke(target, std::forward<Args>(args)...); }
    F target;
  };

  std::unique_ptr<Base> impl_;
};

}  // namespace ondrel::runtime
