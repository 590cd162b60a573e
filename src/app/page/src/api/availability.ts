// Which backend features this program carries. A view whose commands the backend has not
// registered is left out of the page rather than shown half-working.
//
// A command is probed by calling it with arguments that cannot be decoded (or, for the one
// read-only command without arguments, with none): a registered command then answers its
// argument error or its answer and never acts; an unregistered one answers the shell's
// "Command NAME not found".

import { type Bridge, toCommandError } from '../bridge';
import { type Engine, saveCommandOf, testCommandOf } from './commands';

export type Feature = 'connectionTree' | 'connect' | 'profileEditor' | 'sqlRuns' | 'transactions' | 'transactionRecords' | 'connectionLock';

// The commands a feature needs, all of which must be registered.
export const featureCommands: Record<Feature, readonly string[]> = {
  connectionTree: ['list_connection_tree', 'create_workspace', 'update_workspace', 'reorder_workspaces',
    'delete_workspace', 'move_connection_profile', 'update_connection_profile_details', 'delete_connection_profile'],
  connect: ['connect_saved_profile', 'disconnect_saved_profile'],
  connectionLock: ['set_connection_lock'],
  // Any one engine's save command is enough; each engine shows only when its own is registered.
  profileEditor: [],
  sqlRuns: ['prepare_sql', 'start_sql_query', 'ack_sql_query_batch', 'cancel_sql'],
  transactions: ['get_editor_transaction', 'control_editor_transaction'],
  // The editor's transaction record kept by the backend: its mode, and each control announced
  // before it runs and settled after.
  transactionRecords: ['open_sql_transaction', 'set_sql_transaction_mode', 'begin_sql_transaction',
    'commit_sql_transaction', 'rollback_sql_transaction', 'resolve_sql_transaction'],
};

// Commands that take no arguments and only read: probed by a plain call.
const readOnlyWithoutArguments = new Set(['list_connection_tree']);

// An argument object no command accepts: every command of the list above needs a key it lacks.
const undecodable = { __probe__: true };

export async function isRegistered(bridge: Bridge, command: string): Promise<boolean> {
  try {
    await bridge.invoke(command, readOnlyWithoutArguments.has(command) ? {} : undecodable);
    return true;
  } catch (raw) {
    return !toCommandError(command, raw).isUnknownCommand;
  }
}

export type Availability = Record<Feature, boolean>;

export interface Capabilities {
  features: Availability;
  // Engines whose profiles can be saved, and those whose settings can be tested.
  savable: Engine[];
  testable: Engine[];
  ssh: boolean;
}

export async function probeFeatures(bridge: Bridge): Promise<Capabilities> {
  const engines = Object.keys(saveCommandOf) as Engine[];
  const names = [...new Set([...Object.values(featureCommands).flat(), ...Object.values(saveCommandOf),
    ...Object.values(testCommandOf), 'pending_ssh_host_key'])];
  const registered = new Map<string, boolean>();
  await Promise.all(names.map(async (name) => registered.set(name, await isRegistered(bridge, name))));
  const savable = engines.filter((engine) => registered.get(saveCommandOf[engine]) === true);
  const testable = engines.filter((engine) => registered.get(testCommandOf[engine]) === true);
  const features = {} as Availability;
  for (const feature of Object.keys(featureCommands) as Feature[]) {
    features[feature] = featureCommands[feature].every((name) => registered.get(name) === true);
  }
  features.profileEditor = savable.length > 0;
  return { features, savable, testable, ssh: registered.get('pending_ssh_host_key') === true };
}
