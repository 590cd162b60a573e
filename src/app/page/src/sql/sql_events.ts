// One subscription to the four run events for the whole page, handed out by job. A job's first
// messages can arrive before "start_sql_query" has answered with its id, so messages of jobs
// nobody has claimed yet are held until the run that started them claims them. They cannot pile
// up: the backend sends at most three unacknowledged batches and one end message per job.

import type { Bridge } from '../bridge';
import type { SqlQueryBatch, SqlQueryCompactBatch, SqlQueryCompletion, SqlQueryFailure } from '../api/types';

export type SqlRunMessage =
  | { event: 'batch'; payload: SqlQueryBatch | SqlQueryCompactBatch }
  | { event: 'complete'; payload: SqlQueryCompletion }
  | { event: 'failed'; payload: SqlQueryFailure }
  | { event: 'cancelled'; payload: SqlQueryCompletion };

export type SqlRunReceiver = (message: SqlRunMessage) => void;

const eventNames: Record<string, SqlRunMessage['event']> = {
  'sql-query-batch': 'batch',
  'sql-query-complete': 'complete',
  'sql-query-failed': 'failed',
  'sql-query-cancelled': 'cancelled',
};

// Unclaimed jobs kept at most; older ones are dropped (their runs are gone).
const heldJobLimit = 32;

export class SqlEventHub {
  private readonly receivers = new Map<string, SqlRunReceiver>();
  private readonly held = new Map<string, SqlRunMessage[]>();
  private readonly unsubscribe: (() => void)[] = [];

  constructor(bridge: Bridge) {
    for (const [name, kind] of Object.entries(eventNames)) {
      this.unsubscribe.push(
        bridge.listen(name, ({ payload }) => this.deliver({ event: kind, payload } as SqlRunMessage)),
      );
    }
  }

  dispose() {
    for (const stop of this.unsubscribe) stop();
  }

  // Delivers the job's held messages, then every later one, to `receiver`.
  claim(jobId: string, receiver: SqlRunReceiver): () => void {
    this.receivers.set(jobId, receiver);
    const early = this.held.get(jobId);
    this.held.delete(jobId);
    if (early) for (const message of early) receiver(message);
    return () => {
      if (this.receivers.get(jobId) === receiver) this.receivers.delete(jobId);
    };
  }

  // Forgets held messages of a job that will never be claimed (its start failed or was abandoned).
  release(jobId: string) {
    this.held.delete(jobId);
  }

  deliver(message: SqlRunMessage) {
    const jobId = message.payload?.jobId;
    if (typeof jobId !== 'string') return;
    const receiver = this.receivers.get(jobId);
    if (receiver) {
      receiver(message);
      return;
    }
    let list = this.held.get(jobId);
    if (!list) {
      if (this.held.size >= heldJobLimit) {
        const oldest = this.held.keys().next().value;
        if (oldest !== undefined) this.held.delete(oldest);
      }
      list = [];
      this.held.set(jobId, list);
    }
    list.push(message);
  }
}
