// A stand-in for the shell's bridge that replays recorded command answers and sends events, for
// the page's unit tests (in Node) and its browser tests (bundled into the page before it loads).
// It answers like the shell: an unregistered command is refused with "Command NAME not found",
// a failed one with the backend's error value as sent.

import type { BridgeEvent, ShellBridge } from '../../../src/app/page/src/bridge';

export type Answer = { ok: unknown } | { err: unknown };
export type Handler = (args: Record<string, unknown>, fake: FakeShell) => Answer | Promise<Answer>;

export interface Call {
  command: string;
  args: Record<string, unknown>;
}

export class FakeShell implements ShellBridge {
  readonly calls: Call[] = [];
  // Calls with arguments that cannot be decoded: the page asking whether a command exists.
  readonly probes: string[] = [];
  private readonly handlers = new Map<string, Handler>();
  private readonly listeners = new Map<string, Set<(event: BridgeEvent) => void>>();

  // Recorded answers, given in order; the last one repeats.
  record(command: string, ...answers: Answer[]): this {
    let next = 0;
    this.handlers.set(command, () => answers[Math.min(next++, answers.length - 1)]);
    return this;
  }

  handle(command: string, handler: Handler): this {
    this.handlers.set(command, handler);
    return this;
  }

  registered(command: string): boolean {
    return this.handlers.has(command);
  }

  async invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    const copy = JSON.parse(JSON.stringify(args ?? {})) as Record<string, unknown>;
    const probe = '__probe__' in copy;
    if (probe) this.probes.push(command);
    else this.calls.push({ command, args: copy });
    const handler = this.handlers.get(command);
    if (!handler) throw `Command ${command} not found`;
    // Arguments that do not decode get the dispatcher's argument error, as from the real one.
    if (probe) throw `invalid args for command ${command}`;
    const answer = await handler(copy, this);
    if ('err' in answer) throw answer.err;
    return JSON.parse(JSON.stringify(answer.ok ?? null));
  }

  listen(event: string, callback: (event: BridgeEvent) => void): () => void {
    let set = this.listeners.get(event);
    if (!set) {
      set = new Set();
      this.listeners.set(event, set);
    }
    set.add(callback);
    return () => set?.delete(callback);
  }

  emit(event: string, payload: unknown) {
    for (const callback of Array.from(this.listeners.get(event) ?? [])) {
      callback({ event, payload: JSON.parse(JSON.stringify(payload)) });
    }
  }

  callsOf(command: string): Record<string, unknown>[] {
    return this.calls.filter((call) => call.command === command).map((call) => call.args);
  }
}

// The SQL run protocol of the backend, played against the page: batches of `total` generated
// rows are sent at most three ahead of the page's acknowledgements, then the end message.
export interface StreamOptions {
  jobId: string;
  generation: string;
  statementId: string;
  total: number;
  batchSize: number;
  columns: string[];
  row: (index: number) => unknown[];
  startOffset?: number;
  endOffset?: number;
  // A run that sends nothing and never ends by itself (a long sleep): only a cancel ends it.
  holdEnd?: boolean;
}

export class RowStream {
  private sent = 0;
  private sequence = 0;
  private outstanding = new Set<number>();
  acknowledged: number[] = [];
  cancelled = false;
  ended = false;

  constructor(private readonly fake: FakeShell, private readonly options: StreamOptions) {}

  start() {
    this.pump();
  }

  acknowledge(sequence: number) {
    if (!this.outstanding.delete(sequence)) return;
    this.acknowledged.push(sequence);
    this.pump();
  }

  cancel(): boolean {
    if (this.ended) return false;
    this.cancelled = true;
    this.end('sql-query-cancelled');
    return true;
  }

  private pump() {
    const o = this.options;
    while (!this.cancelled && this.outstanding.size < 3 && this.sent < o.total) {
      const count = Math.min(o.batchSize, o.total - this.sent);
      const values = [];
      for (let i = 0; i < count; i++) values.push(o.row(this.sent + i));
      this.sequence += 1;
      this.outstanding.add(this.sequence);
      this.fake.emit('sql-query-batch', {
        protocolVersion: 2, jobId: o.jobId, generation: o.generation, statementId: o.statementId,
        resultSetId: `${o.statementId}:result-1`, sequence: this.sequence, rowOffset: this.sent,
        startOffset: o.startOffset ?? 0, endOffset: o.endOffset ?? 0, columns: o.columns,
        columnMetadata: o.columns.map((name) => ({ name, databaseType: 'int4', typeOid: 23, nullable: true })),
        values,
      });
      this.sent += count;
    }
    if (!this.cancelled && !this.ended && !o.holdEnd && this.sent >= o.total && this.outstanding.size === 0) {
      this.end('sql-query-complete');
    }
  }

  private end(event: string) {
    if (this.ended) return;
    this.ended = true;
    const o = this.options;
    this.fake.emit(event, {
      protocolVersion: 2, jobId: o.jobId, generation: o.generation, sequence: this.sequence + 1, elapsedMs: 12,
      statements: [{
        statementId: o.statementId, startOffset: o.startOffset ?? 0, endOffset: o.endOffset ?? 0,
        status: event === 'sql-query-complete' ? 'completed' : 'skipped', elapsedMs: 11, rowsAffected: null,
        columns: o.columns, rows: [], resultSets: [], notices: [], message: event === 'sql-query-complete' ? null : 'Cancelled.',
      }],
      rowLimitReached: false, rowLimitStoppedOnServer: false,
    });
  }
}

// Wires a RowStream behind "start_sql_query", "ack_sql_query_batch" and "cancel_sql".
export function serveRows(fake: FakeShell, options: Omit<StreamOptions, 'jobId' | 'generation' | 'statementId'> & { editorId?: string; profileId?: string }) {
  const streams: RowStream[] = [];
  let runs = 0;
  fake.handle('start_sql_query', () => {
    runs += 1;
    const stream = new RowStream(fake, { ...options, jobId: `job-${runs}`, generation: 'gen-1', statementId: `stmt-${runs}` });
    streams.push(stream);
    // The backend's first batches may arrive before its answer: send them first.
    stream.start();
    return { ok: { protocolVersion: 2, jobId: `job-${runs}`, generation: 'gen-1', editorId: options.editorId ?? 'e', profileId: options.profileId ?? 'p' } };
  });
  fake.handle('ack_sql_query_batch', (args) => {
    const request = args.request as { jobId: string; sequence: number };
    streams.find((_, index) => `job-${index + 1}` === request.jobId)?.acknowledge(request.sequence);
    return { ok: null };
  });
  fake.handle('cancel_sql', (args) => {
    const request = args.request as { jobId: string };
    const stream = streams.find((_, index) => `job-${index + 1}` === request.jobId);
    return { ok: { running: stream ? stream.cancel() : false } };
  });
  return streams;
}
