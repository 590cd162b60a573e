// One editor's SQL runs: prepare the plan, ask for parameter values and approval when the plan
// needs them, start the job, collect its batches into result sets and acknowledge each batch once
// it has been drawn, and end with the job's end message. Holds no DOM; the views subscribe.

import { type CommandError, describeError, toCommandError } from '../bridge';
import type { Api } from '../api/commands';
import type {
  SqlExecutionScope,
  SqlParameterValue,
  SqlPreparedPlan,
  SqlQueryBatch,
  SqlQueryCompactBatch,
  SqlQueryCompletion,
  SqlStatementResult,
} from '../api/types';
import { ResultSet } from './result_set';
import type { SqlEventHub, SqlRunMessage } from './sql_events';

export type RunPhase = 'idle' | 'preparing' | 'running' | 'cancelling' | 'completed' | 'failed' | 'cancelled';

export interface RunPrompts {
  // The values for the plan's parameters, or null when the user gave up.
  parameters(plan: SqlPreparedPlan): Promise<SqlParameterValue[] | null>;
  // Whether the user confirmed the plan's high-risk statements.
  approve(plan: SqlPreparedPlan): Promise<boolean>;
}

export interface EditorError {
  message: string;
  // Range in the editor text (UTF-16 code units), when the failure points somewhere.
  from: number | null;
  to: number | null;
}

export interface RunState {
  phase: RunPhase;
  jobId: string | null;
  generation: string | null;
  resultSets: ResultSet[];
  statements: SqlStatementResult[];
  message: string | null;
  error: EditorError | null;
  elapsedMs: number | null;
  rowLimitReached: boolean;
  batchesReceived: number;
  batchesAcknowledged: number;
}

interface PendingAck {
  statementId: string;
  resultSetId: string;
  sequence: number;
}

export interface RunOptions {
  profileId: string;
  editorId: string;
  sql: string;
  scope: SqlExecutionScope;
  cursorOffset?: number;
  // Added to every offset the backend answers: a selection run sends only the selected text.
  baseOffset?: number;
  batchSize?: number;
  maxRows?: number;
}

const emptyState = (): RunState => ({
  phase: 'idle',
  jobId: null,
  generation: null,
  resultSets: [],
  statements: [],
  message: null,
  error: null,
  elapsedMs: null,
  rowLimitReached: false,
  batchesReceived: 0,
  batchesAcknowledged: 0,
});

export class RunController {
  state: RunState = emptyState();
  private listeners = new Set<() => void>();
  private pendingAcks: PendingAck[] = [];
  private release: (() => void) | null = null;
  private cancelWanted = false;
  private baseOffset = 0;
  private runToken = 0;
  // Set while a grid draws this run: batches are then acknowledged by drawn(), not on arrival.
  drawer: (() => void) | null = null;

  constructor(
    private readonly api: Api,
    private readonly hub: SqlEventHub,
    private readonly prompts: RunPrompts,
  ) {}

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed() {
    for (const listener of this.listeners) listener();
  }

  private set(patch: Partial<RunState>) {
    this.state = { ...this.state, ...patch };
    this.changed();
  }

  get busy(): boolean {
    return this.state.phase === 'preparing' || this.state.phase === 'running' || this.state.phase === 'cancelling';
  }

  async run(options: RunOptions): Promise<void> {
    if (this.busy) return;
    const token = ++this.runToken;
    this.release?.();
    this.release = null;
    this.pendingAcks = [];
    this.cancelWanted = false;
    this.baseOffset = options.baseOffset ?? 0;
    this.state = { ...emptyState(), phase: 'preparing' };
    this.changed();

    let plan: SqlPreparedPlan;
    try {
      plan = await this.api.prepareSql({
        profileId: options.profileId,
        sql: options.sql,
        editorId: options.editorId,
        scope: options.scope,
        ...(options.cursorOffset === undefined ? {} : { cursorOffset: options.cursorOffset }),
      });
    } catch (error) {
      this.fail(error);
      return;
    }
    if (token !== this.runToken) return;
    if (this.cancelWanted) {
      this.set({ phase: 'cancelled', message: 'Cancelled before the run started.' });
      return;
    }
    if (plan.statements.length === 0) {
      this.set({ phase: 'idle', message: 'There is no statement at the cursor.' });
      return;
    }

    let parameters: SqlParameterValue[] = [];
    if (plan.parameters && plan.parameters.length > 0) {
      const values = await this.prompts.parameters(plan);
      if (values === null) {
        this.set({ phase: 'idle', message: 'Run abandoned: no parameter values were given.' });
        return;
      }
      parameters = values;
    }
    let approved = false;
    if (plan.requiresConfirmation) {
      approved = await this.prompts.approve(plan);
      if (!approved) {
        this.set({ phase: 'idle', message: 'Run abandoned: the high-risk statements were not confirmed.' });
        return;
      }
    }
    if (this.cancelWanted) {
      this.set({ phase: 'cancelled', message: 'Cancelled before the run started.' });
      return;
    }

    try {
      const started = await this.api.startSqlQuery({
        planId: plan.planId,
        approved,
        parameters,
        ...(options.batchSize === undefined ? {} : { batchSize: options.batchSize }),
        ...(options.maxRows === undefined ? {} : { maxRows: options.maxRows }),
      });
      if (token !== this.runToken) {
        this.hub.release(started.jobId);
        return;
      }
      this.set({ phase: 'running', jobId: started.jobId, generation: started.generation });
      this.release = this.hub.claim(started.jobId, (message) => this.receive(message));
      if (this.cancelWanted) void this.cancel();
    } catch (error) {
      this.fail(error);
    }
  }

  async cancel(): Promise<void> {
    const { phase, jobId, generation } = this.state;
    if (phase === 'preparing') {
      this.cancelWanted = true;
      return;
    }
    if (phase !== 'running' || !jobId || !generation) {
      if (phase === 'cancelling') return;
      this.cancelWanted = true;
      return;
    }
    this.set({ phase: 'cancelling' });
    try {
      await this.api.cancelSql(jobId, generation);
    } catch (error) {
      // The job goes on; say why the cancel did not reach it.
      if (this.state.phase === 'cancelling') this.set({ phase: 'running', message: describeError(error) });
    }
  }

  private receive(message: SqlRunMessage) {
    if (message.payload.generation !== this.state.generation) return;
    switch (message.event) {
      case 'batch':
        this.ingest(message.payload);
        return;
      case 'complete':
        this.finish('completed', message.payload, null);
        return;
      case 'cancelled':
        this.finish('cancelled', message.payload, 'Cancelled.');
        return;
      case 'failed':
        this.finish('failed', message.payload, message.payload.message);
        return;
    }
  }

  private ingest(batch: SqlQueryBatch | SqlQueryCompactBatch) {
    let set = this.state.resultSets.find((candidate) => candidate.resultSetId === batch.resultSetId);
    const resultSets = set ? this.state.resultSets : [...this.state.resultSets];
    if (!set) {
      set = new ResultSet(batch.resultSetId, batch.statementId, batch.columns, batch.columnMetadata,
        batch.startOffset + this.baseOffset, batch.endOffset + this.baseOffset);
      resultSets.push(set);
    }
    if ('cells' in batch) set.appendCompact(batch.rowOffset, batch.kinds, batch.cells);
    else set.appendValues(batch.rowOffset, batch.values);
    this.pendingAcks.push({ statementId: batch.statementId, resultSetId: batch.resultSetId, sequence: batch.sequence });
    this.state = { ...this.state, resultSets, batchesReceived: this.state.batchesReceived + 1 };
    this.changed();
    if (this.drawer) this.drawer();
    else this.drawn();
  }

  // Called once the rows received so far are on screen: acknowledges their batches, which lets
  // the backend send the next ones.
  drawn() {
    if (this.pendingAcks.length === 0) return;
    const { jobId, generation } = this.state;
    const acks = this.pendingAcks;
    this.pendingAcks = [];
    if (!jobId || !generation) return;
    for (const ack of acks) {
      void this.api
        .ackSqlQueryBatch({ protocolVersion: 2, jobId, generation, ...ack })
        .catch(() => undefined);
    }
    this.state = { ...this.state, batchesAcknowledged: this.state.batchesAcknowledged + acks.length };
  }

  private finish(phase: RunPhase, end: SqlQueryCompletion, message: string | null) {
    this.drawn();
    this.release?.();
    this.release = null;
    const statements = end.statements.map((statement) => ({
      ...statement,
      startOffset: statement.startOffset + this.baseOffset,
      endOffset: statement.endOffset + this.baseOffset,
    }));
    this.set({
      phase,
      statements,
      elapsedMs: end.elapsedMs,
      rowLimitReached: end.rowLimitReached,
      message,
      error: phase === 'failed' ? this.editorErrorOf(statements, message) : null,
    });
  }

  private editorErrorOf(statements: SqlStatementResult[], fallback: string | null): EditorError | null {
    const failed = statements.find((statement) => statement.status === 'failed');
    if (!failed) return fallback ? { message: fallback, from: null, to: null } : null;
    const message = failed.message ?? fallback ?? 'The statement failed.';
    const offset = failed.error?.offset;
    if (offset !== null && offset !== undefined) {
      // The server points at one character; the editor marks from there to the end of its word.
      const at = offset + this.baseOffset;
      return { message, from: at, to: at };
    }
    return { message, from: failed.startOffset, to: failed.endOffset };
  }

  private fail(raw: unknown) {
    const error: CommandError = toCommandError('sql', raw);
    this.set({ phase: 'failed', message: error.message, error: { message: error.message, from: null, to: null } });
  }
}
