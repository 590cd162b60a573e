#include "core/sql_jobs/result_batches.hpp"

namespace ondrel::sql_jobs {

asio::awaitable<bool> send_result_batch(SqlRunJob& job, sql_run::ResultBatcher& batcher, sql_run::SqlQueryBatch batch) {
  auto& handle = *job.handle;
  auto permit = co_await handle.batch_window().acquire();
  if (!permit) {
    batcher.unsent(batch);
    co_return false;
  }
  const std::uint64_t sequence = batch.sequence;
  co_await handle.note_batch_sent(sequence);
  auto sent = job.sink.send_batch(std::move(batch));
  if (!sent) {
    co_await handle.forget_batch(sequence);
    // Every later batch stops at the window and every acknowledgement is ignored.
    handle.batch_window().close();
    co_return false;
  }
  // The permit stays out of the window until the page acknowledges this sequence.
  permit->forget();
  co_return true;
}

}  // namespace ondrel::sql_jobs
