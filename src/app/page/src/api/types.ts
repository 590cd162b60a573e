// The records the page exchanges with the backend, with the backend's own key names.

export type ConnectionState = 'connected' | 'offline';

export interface ProfileConnectionStatus {
  profileId: string;
  state: ConnectionState;
  message: string | null;
}

export interface ProfileConnectionChange {
  profileId: string;
  workspaceId: string;
  environmentId: string;
  status: ProfileConnectionStatus;
}

export interface ProfileConnectionChanged {
  status: ProfileConnectionStatus;
  reason: 'idle' | 'reconnected' | 'lost';
}

export interface JumpHostSummary {
  host: string;
  port: number;
  username: string;
  authMethod: string;
  privateKeyPath: string;
  secretStored: boolean;
}

export interface SshTunnelSummary extends JumpHostSummary {
  jumpHosts: JumpHostSummary[];
}

export interface SecuritySummary {
  caCertificatePath: string;
  clientCertificatePath: string;
  clientKeyPath: string;
  clientCertificatePasswordStored: boolean;
  passwordSource: string;
  passwordReference: string;
}

export interface ProfileSummary {
  id: string;
  customName: string;
  engine: string;
  host: string;
  port: number;
  database: string;
  username: string;
  autoConnect: boolean;
  locked: boolean;
  state: ConnectionState;
  statusMessage: string | null;
  sslMode: string;
  connectTimeoutSeconds: number;
  sshTunnel: SshTunnelSummary | null;
  passwordStored: boolean;
  isSample: boolean;
  appGroup: string | null;
  sqlserver?: { instance: string; authentication: string };
  security?: SecuritySummary;
  cloudAuth?: Record<string, string>;
}

export interface EnvironmentSummary {
  id: string;
  name: string;
  classification: string;
  connections: ProfileSummary[];
}

export interface WorkspaceSummary {
  id: string;
  name: string;
  color: string;
  environments: EnvironmentSummary[];
}

export interface ConnectionTree {
  workspaces: WorkspaceSummary[];
}

export const workspacePalette = [
  'blue', 'cyan', 'indigo', 'violet', 'amber', 'emerald', 'rose', 'red', 'slate',
  'blue-soft', 'cyan-soft', 'indigo-soft', 'violet-soft', 'amber-soft', 'emerald-soft', 'rose-soft', 'red-soft',
] as const;

export interface WorkspaceChoiceRequest {
  id: string | null;
  newName: string | null;
  color: string;
}

export interface EnvironmentChoiceRequest {
  id: string | null;
  newName: string | null;
}

export interface SshJumpHostRequest {
  host: string;
  port: number;
  username: string;
  authMethod: string;
  privateKeyPath: string;
  secret: string | null;
}

export interface SshTunnelRequest extends SshJumpHostRequest {
  jumpHosts: SshJumpHostRequest[];
}

export interface ConnectionSecurityOptions {
  caCertificatePath: string;
  clientCertificatePath: string;
  clientKeyPath: string;
  clientCertificatePassword: string | null;
  passwordSource: string;
  passwordReference: string;
}

export interface SqlServerConnectionOptions {
  instance: string;
  authentication: string;
}

export interface PostgresConnectionRequest {
  host: string;
  port: number;
  database: string;
  username: string;
  password?: string | null;
  sslMode: string;
  connectTimeoutSeconds: number;
  sshTunnel?: SshTunnelRequest | null;
  sqlserver?: SqlServerConnectionOptions | null;
  security?: ConnectionSecurityOptions | null;
  cloudAuth?: Record<string, string> | null;
}

export interface SqliteConnectionRequest {
  path: string;
}

export interface SaveProfileRequest<C> {
  profileId: string | null;
  workspace: WorkspaceChoiceRequest;
  environment: EnvironmentChoiceRequest;
  customName: string;
  connection: C;
  locked?: boolean | null;
}

export interface SessionVerification {
  encrypted: boolean | null;
  protocol: string | null;
  certificate: string;
  caFile: string | null;
  clientCertificate: boolean;
  sshHops: number;
  passwordSource: string | null;
}

export interface SessionSummary {
  sessionId: string | null;
  engine: string;
  host: string;
  port: number;
  database: string;
  username: string;
  serverVersion: string;
  displayLabel: string;
  elapsedMs: number;
  state: string;
  verification?: SessionVerification;
}

// SQL runs.

export type SqlExecutionScope = 'selection' | 'currentStatement' | 'script';
export type SqlStatementSafety = 'readOnly' | 'mutation' | 'highRisk';

export interface PrepareSqlRequest {
  profileId: string;
  sql: string;
  editorId: string;
  scope: SqlExecutionScope;
  cursorOffset?: number;
  defaultSchema?: string;
  statementTimeoutMs?: number;
  ddlLockTimeoutMs?: number;
}

export interface SqlPlanStatementEntry {
  statementId: string;
  startOffset: number;
  endOffset: number;
  safety: SqlStatementSafety;
  reason: string;
  forecast?: unknown;
  statementClass: 'ddl' | 'dml' | 'other';
}

export interface SqlPlanParameter {
  key: string;
  label: string;
  typeName?: string;
  numeric: boolean;
}

export interface SqlPreparedPlan {
  planId: string;
  editorId: string;
  profileId: string;
  statements: SqlPlanStatementEntry[];
  requiresConfirmation: boolean;
  parameters?: SqlPlanParameter[];
}

export type SqlParameterKind = 'text' | 'number' | 'null';

export interface SqlParameterValue {
  key: string;
  value?: string | null;
  kind: SqlParameterKind;
}

export interface ExecuteSqlRequest {
  planId: string;
  approved: boolean;
  maxRows?: number | null;
  batchSize?: number | null;
  parameters?: SqlParameterValue[];
}

export interface SqlQueryStarted {
  protocolVersion: number;
  jobId: string;
  generation: string;
  editorId: string;
  profileId: string;
}

export type SqlValue =
  | { kind: 'null' }
  | { kind: 'text'; value: string }
  | { kind: 'number'; value: string }
  | { kind: 'boolean'; value: boolean }
  | { kind: 'json'; value: string }
  | { kind: 'unavailable'; value: { reason: string } };

export interface SqlColumnMetadata {
  name: string;
  databaseType: string | null;
  typeOid: number | null;
  nullable: boolean | null;
}

// The identity of one batch: also what acknowledging it sends back.
export interface AckSqlQueryBatchRequest {
  protocolVersion: number;
  jobId: string;
  generation: string;
  statementId: string;
  resultSetId: string;
  sequence: number;
}

interface SqlBatchHeader extends AckSqlQueryBatchRequest {
  rowOffset: number;
  startOffset: number;
  endOffset: number;
  columns: string[];
  columnMetadata: SqlColumnMetadata[];
}

// The event form ("sql-query-batch").
export interface SqlQueryBatch extends SqlBatchHeader {
  values: SqlValue[][];
}

// A compact cell: null, a boolean, a string of the column's kind, or a tagged value.
export type CompactCell = null | boolean | string | { t: string } | { n: string } | { j: string } | { u: string };

// The page-channel form.
export interface SqlQueryCompactBatch extends SqlBatchHeader {
  kinds: string;
  cells: CompactCell[][];
}

export interface SqlStatementError {
  code: string | null;
  severity: string | null;
  detail: string | null;
  hint: string | null;
  context: string | null;
  position: number | null;
  offset: number | null;
}

export interface SqlResultSetInfo {
  resultSetId: string;
  columns: SqlColumnMetadata[];
}

export interface SqlStatementResult {
  statementId: string;
  startOffset: number;
  endOffset: number;
  status: 'completed' | 'failed' | 'skipped';
  elapsedMs: number;
  rowsAffected: number | null;
  columns: string[];
  rows: (string | null)[][];
  resultSets: SqlResultSetInfo[];
  notices: string[];
  message: string | null;
  error?: SqlStatementError;
}

export interface SqlQueryCompletion {
  protocolVersion: number;
  jobId: string;
  generation: string;
  sequence: number;
  elapsedMs: number;
  statements: SqlStatementResult[];
  rowLimitReached: boolean;
  rowLimitStoppedOnServer: boolean;
}

export interface SqlQueryFailure extends SqlQueryCompletion {
  message: string;
}

// Transactions.

export type SqlTransactionMode = 'autoCommit' | 'manual';
export type SqlTransactionAction = 'begin' | 'commit' | 'rollback';
export type SqlTransactionStatus = 'idle' | 'inTransaction' | 'failedTransaction' | 'uncertain' | 'disconnected';
export type SqlTransactionResolution = 'confirmed' | 'failed' | 'uncertain' | 'disconnected';

export interface SqlTransactionIdentity {
  editorId: string;
  profileId: string;
  generation: string;
}

export interface SqlTransactionState {
  protocolVersion: number;
  identity: SqlTransactionIdentity;
  mode: SqlTransactionMode;
  status: SqlTransactionStatus;
  pendingAction: SqlTransactionAction | null;
  lastAction: SqlTransactionAction | null;
  lastResolution: SqlTransactionResolution | null;
  revision: number;
}

export interface SqlTransactionSnapshot {
  protocolVersion: number;
  identity: SqlTransactionIdentity;
  status: SqlTransactionStatus;
  revision: number;
  resolution: SqlTransactionResolution | null;
  message: string | null;
}
