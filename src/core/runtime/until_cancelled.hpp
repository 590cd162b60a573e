#pragma once
// Waiting for a CancelToken inside the runtime: jobs keep tokens in their tables, and a task may
// park until one of them is cancelled without holding a thread.

#include <asio/awaitable.hpp>

#include "base/limits.hpp"

namespace ondrel::runtime {

// Completes when `token` is cancelled (at once if it already is); a task cancelled meanwhile
// unwinds with operation_aborted.
asio::awaitable<void> until_cancelled(CancelToken token);

}  // namespace ondrel::runtime
