#pragma once
// Sending a result batch under the run's flow control: at most three batches are unacknowledged;
// a batch takes a permit of the run's window and only the page's acknowledgement of its sequence
// gives it back. Every engine's executor sends its batches through here.

#include <asio/awaitable.hpp>

#include "core/sql_jobs/sql_run_job.hpp"
#include "core/sql_run/result_batcher.hpp"

namespace ondrel::sql_jobs {

// Waits for a permit, then sends `batch` (cut by `batcher`, whose latest it must be). False when
// nothing was sent: the window is closed (a cancel, or an earlier failed send) or the page cannot be
// reached (the window is closed from then on). After false the executor stops streaming.
asio::awaitable<bool> send_result_batch(SqlRunJob& job, sql_run::ResultBatcher& batcher, sql_run::SqlQueryBatch batch);

}  // namespace ondrel::sql_jobs
