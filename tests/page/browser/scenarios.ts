// Recorded backend answers for the browser tests, from the fixtures.

import type { Answer } from '../support/fake_bridge';
import type { Scenario } from '../support/browser_fake';
import tree from '../fixtures/connection_tree.json';
import plans from '../fixtures/plans.json';
import answers from '../fixtures/answers.json';

export const profile = tree.workspaces[0].environments[0].connections[0];
export const ok = (value: unknown): Answer[] => [{ ok: value }];

// Only the start-up commands that the program had before any database feature.
export function startupOnly(extra: Record<string, Answer[]> = {}): Scenario {
  return {
    record: {
      reveal_main_window: ok(null), get_secure_storage_status: ok('bootstrap'), load_settings: ok({}), close_application: ok(null),
      ...extra,
    },
  };
}

// Every command the workbench uses, answering as recorded.
export function fullBackend(extra: Partial<Scenario> & { record?: Record<string, Answer[]> } = {}): Scenario {
  return {
    ...extra,
    record: {
      ...startupOnly().record,
      list_connection_tree: ok(tree),
      create_workspace: ok(tree),
      update_workspace: ok(tree),
      reorder_workspaces: ok({ workspaces: [tree.workspaces[1], tree.workspaces[0]] }),
      delete_workspace: ok({ workspaces: [tree.workspaces[1]] }),
      move_connection_profile: ok(tree),
      update_connection_profile_details: ok(answers.profileChange),
      delete_connection_profile: ok(tree),
      connect_saved_profile: ok({ profileId: profile.id, state: 'connected', message: null }),
      disconnect_saved_profile: ok({ profileId: profile.id, state: 'offline', message: 'Disconnected' }),
      auto_connect_saved_profiles: ok([]),
      set_connection_lock: ok({ profileId: profile.id, state: 'offline', message: null }),
      save_postgres_profile: ok(answers.profileChange),
      test_postgres_connection: ok(answers.sessionSummary),
      prepare_sql: ok(plans.select),
      start_sql_query: ok({ protocolVersion: 2, jobId: 'job-1', generation: 'gen-1', editorId: 'e', profileId: profile.id }),
      ack_sql_query_batch: ok(null),
      cancel_sql: ok({ running: false }),
      get_editor_transaction: ok({ protocolVersion: 1, identity: { editorId: 'e', profileId: profile.id, generation: 'gen-1' },
        status: 'idle', revision: 1, resolution: null, message: null }),
      control_editor_transaction: ok({ protocolVersion: 1, identity: { editorId: 'e', profileId: profile.id, generation: 'gen-1' },
        status: 'inTransaction', revision: 2, resolution: 'confirmed', message: null }),
      ...(extra.record ?? {}),
    },
  };
}

export { plans, answers, tree };
