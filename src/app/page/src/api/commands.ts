// Every backend command the page calls, with the catalogue's names and argument keys. Views call
// these, never bridge.invoke with a literal name, so one file shows the page's whole contract.

import type { Bridge } from '../bridge';
import type {
  AckSqlQueryBatchRequest,
  ConnectionTree,
  ExecuteSqlRequest,
  PostgresConnectionRequest,
  PrepareSqlRequest,
  ProfileConnectionChange,
  ProfileConnectionStatus,
  SaveProfileRequest,
  SessionSummary,
  SqlPreparedPlan,
  SqlQueryStarted,
  SqlTransactionAction,
  SqlTransactionIdentity,
  SqlTransactionMode,
  SqlTransactionResolution,
  SqlTransactionSnapshot,
  SqlTransactionState,
  SqliteConnectionRequest,
  WorkspaceChoiceRequest,
  EnvironmentChoiceRequest,
} from './types';

export type Engine = 'postgresql' | 'mysql' | 'mariadb' | 'sqlserver' | 'sqlite';

export const saveCommandOf: Record<Engine, string> = {
  postgresql: 'save_postgres_profile',
  mysql: 'save_mysql_profile',
  mariadb: 'save_mariadb_profile',
  sqlserver: 'save_sqlserver_profile',
  sqlite: 'save_sqlite_profile',
};

export const testCommandOf: Record<Engine, string> = {
  postgresql: 'test_postgres_connection',
  mysql: 'test_mysql_connection',
  mariadb: 'test_mariadb_connection',
  sqlserver: 'test_sqlserver_connection',
  sqlite: 'test_sqlite_connection',
};

export class Api {
  constructor(readonly bridge: Bridge) {}

  // Start-up and window.
  revealMainWindow() { return this.bridge.invoke<null>('reveal_main_window', {}); }
  closeApplication() { return this.bridge.invoke<null>('close_application', {}); }
  loadSettings() { return this.bridge.invoke<unknown>('load_settings', {}); }
  secureStorageStatus() { return this.bridge.invoke<string>('get_secure_storage_status', {}); }
  activateSecureStorage() { return this.bridge.invoke<string>('activate_secure_storage', {}); }
  resetSecureStorage() { return this.bridge.invoke<unknown>('reset_secure_storage', {}); }

  // The connection tree.
  listConnectionTree() { return this.bridge.invoke<ConnectionTree>('list_connection_tree', {}); }
  createWorkspace(name: string, color: string) {
    return this.bridge.invoke<ConnectionTree>('create_workspace', { request: { name, color } });
  }
  updateWorkspace(workspaceId: string, name: string, color: string) {
    return this.bridge.invoke<ConnectionTree>('update_workspace', { workspaceId, request: { name, color } });
  }
  reorderWorkspaces(workspaceIds: string[]) {
    return this.bridge.invoke<ConnectionTree>('reorder_workspaces', { workspaceIds });
  }
  deleteWorkspace(workspaceId: string) {
    return this.bridge.invoke<ConnectionTree>('delete_workspace', { workspaceId });
  }
  moveEnvironment(environmentId: string, workspaceId: string) {
    return this.bridge.invoke<ConnectionTree>('move_environment', { environmentId, workspaceId });
  }
  moveConnectionProfile(profileId: string, workspaceId: string, environmentId: string | null) {
    return this.bridge.invoke<ConnectionTree>('move_connection_profile', { profileId, workspaceId, environmentId });
  }
  updateProfileDetails(request: {
    profileId: string;
    workspace: WorkspaceChoiceRequest;
    environment: EnvironmentChoiceRequest;
    customName: string;
  }) {
    return this.bridge.invoke<ProfileConnectionChange>('update_connection_profile_details', { request });
  }
  deleteConnectionProfile(profileId: string) {
    return this.bridge.invoke<ConnectionTree>('delete_connection_profile', { profileId });
  }

  // Connecting.
  connectSavedProfile(profileId: string) {
    return this.bridge.invoke<ProfileConnectionStatus>('connect_saved_profile', { profileId });
  }
  disconnectSavedProfile(profileId: string) {
    return this.bridge.invoke<ProfileConnectionStatus>('disconnect_saved_profile', { profileId });
  }
  autoConnectSavedProfiles() {
    return this.bridge.invoke<ProfileConnectionStatus[]>('auto_connect_saved_profiles', {});
  }
  setConnectionLock(profileId: string, locked: boolean) {
    return this.bridge.invoke<ProfileConnectionStatus>('set_connection_lock', { profileId, locked });
  }

  // Profiles.
  saveProfile(engine: Engine, request: SaveProfileRequest<PostgresConnectionRequest | SqliteConnectionRequest>) {
    return this.bridge.invoke<ProfileConnectionChange>(saveCommandOf[engine], { request });
  }
  testConnection(engine: Engine, request: PostgresConnectionRequest | SqliteConnectionRequest) {
    return this.bridge.invoke<SessionSummary>(testCommandOf[engine], { request });
  }

  // SQL runs.
  prepareSql(request: PrepareSqlRequest) {
    return this.bridge.invoke<SqlPreparedPlan>('prepare_sql', { request });
  }
  startSqlQuery(request: ExecuteSqlRequest) {
    return this.bridge.invoke<SqlQueryStarted>('start_sql_query', { request });
  }
  ackSqlQueryBatch(request: AckSqlQueryBatchRequest) {
    return this.bridge.invoke<null>('ack_sql_query_batch', { request });
  }
  cancelSql(jobId: string, generation: string) {
    return this.bridge.invoke<{ running: boolean }>('cancel_sql', { request: { jobId, generation } });
  }

  // Transactions of an editor.
  openSqlTransaction(identity: SqlTransactionIdentity, mode: SqlTransactionMode) {
    return this.bridge.invoke<SqlTransactionState>('open_sql_transaction', { request: { identity, mode } });
  }
  setSqlTransactionMode(identity: SqlTransactionIdentity, mode: SqlTransactionMode) {
    return this.bridge.invoke<SqlTransactionState>('set_sql_transaction_mode', { request: { identity, mode } });
  }
  announceSqlTransaction(identity: SqlTransactionIdentity, action: SqlTransactionAction) {
    return this.bridge.invoke<SqlTransactionState>(`${action}_sql_transaction`, { request: { identity } });
  }
  resolveSqlTransaction(identity: SqlTransactionIdentity, action: SqlTransactionAction, resolution: SqlTransactionResolution) {
    return this.bridge.invoke<SqlTransactionState>('resolve_sql_transaction', { request: { identity, action, resolution } });
  }
  getEditorTransaction(editorId: string, profileId: string, generation: string | null) {
    return this.bridge.invoke<SqlTransactionSnapshot>('get_editor_transaction', {
      request: { editorId, profileId, generation },
    });
  }
  controlEditorTransaction(identity: SqlTransactionIdentity, expectedRevision: number, action: SqlTransactionAction) {
    return this.bridge.invoke<SqlTransactionSnapshot>('control_editor_transaction', {
      request: { identity, expectedRevision, action },
    });
  }
}
