// The sidebar's model: the connection tree as the backend last answered it, with each profile's
// connection state kept up to date by the connect answers and the backend's connection events.

import type { Bridge } from '../bridge';
import type { Api } from '../api/commands';
import type {
  ConnectionTree,
  ProfileConnectionChanged,
  ProfileConnectionStatus,
  ProfileSummary,
  WorkspaceSummary,
} from '../api/types';

export interface ProfileLocation {
  workspace: WorkspaceSummary;
  environmentId: string;
  profile: ProfileSummary;
}

export class TreeStore {
  tree: ConnectionTree = { workspaces: [] };
  // Busy profiles (a connect or disconnect on the way).
  readonly busy = new Set<string>();
  // The last word of the auto-connect run per profile, shown until the profile is used.
  readonly autoConnect = new Map<string, ProfileConnectionStatus>();
  private listeners = new Set<() => void>();
  private stops: (() => void)[] = [];

  constructor(private readonly api: Api, bridge: Bridge) {
    this.stops.push(
      bridge.listen<ProfileConnectionChanged>('profile-connection-changed', ({ payload }) => {
        if (payload && payload.status) this.applyStatus(payload.status);
      }),
      bridge.listen<ProfileConnectionStatus>('profile-auto-connect-status', ({ payload }) => {
        if (!payload) return;
        this.autoConnect.set(payload.profileId, payload);
        this.applyStatus(payload);
      }),
    );
  }

  dispose() {
    for (const stop of this.stops) stop();
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed() {
    for (const listener of this.listeners) listener();
  }

  replace(tree: ConnectionTree) {
    this.tree = tree;
    this.changed();
  }

  async load() {
    this.replace(await this.api.listConnectionTree());
  }

  find(profileId: string): ProfileLocation | null {
    for (const workspace of this.tree.workspaces) {
      for (const environment of workspace.environments) {
        const profile = environment.connections.find((candidate) => candidate.id === profileId);
        if (profile) return { workspace, environmentId: environment.id, profile };
      }
    }
    return null;
  }

  profiles(): ProfileSummary[] {
    return this.tree.workspaces.flatMap((w) => w.environments.flatMap((e) => e.connections));
  }

  // Writes a status into the tree without asking the backend for the whole tree again.
  applyStatus(status: ProfileConnectionStatus) {
    const location = this.find(status.profileId);
    if (!location) return;
    location.profile.state = status.state;
    location.profile.statusMessage = status.message;
    this.tree = { workspaces: [...this.tree.workspaces] };
    this.changed();
  }

  async connect(profileId: string): Promise<ProfileConnectionStatus> {
    return this.whileBusy(profileId, () => this.api.connectSavedProfile(profileId));
  }

  async disconnect(profileId: string): Promise<ProfileConnectionStatus> {
    return this.whileBusy(profileId, () => this.api.disconnectSavedProfile(profileId));
  }

  async setLocked(profileId: string, locked: boolean) {
    await this.api.setConnectionLock(profileId, locked);
    const location = this.find(profileId);
    if (location) {
      location.profile.locked = locked;
      this.tree = { workspaces: [...this.tree.workspaces] };
      this.changed();
    }
  }

  private async whileBusy(profileId: string, action: () => Promise<ProfileConnectionStatus>) {
    this.busy.add(profileId);
    this.autoConnect.delete(profileId);
    this.changed();
    try {
      const status = await action();
      this.applyStatus(status);
      return status;
    } finally {
      this.busy.delete(profileId);
      this.changed();
    }
  }

  async runAutoConnect() {
    const statuses = await this.api.autoConnectSavedProfiles();
    for (const status of statuses) {
      this.autoConnect.set(status.profileId, status);
      this.applyStatus(status);
    }
  }
}

// The workspace order after moving one workspace `delta` places (clamped at both ends); null when
// nothing moves.
export function reorderedWorkspaceIds(tree: ConnectionTree, workspaceId: string, delta: number): string[] | null {
  const ids = tree.workspaces.map((workspace) => workspace.id);
  const from = ids.indexOf(workspaceId);
  if (from < 0) return null;
  const to = Math.max(0, Math.min(ids.length - 1, from + delta));
  if (to === from) return null;
  ids.splice(from, 1);
  ids.splice(to, 0, workspaceId);
  return ids;
}

// The order after dropping `dragged` onto the place of `target`.
export function droppedWorkspaceIds(tree: ConnectionTree, dragged: string, target: string): string[] | null {
  const ids = tree.workspaces.map((workspace) => workspace.id);
  const from = ids.indexOf(dragged);
  const to = ids.indexOf(target);
  if (from < 0 || to < 0 || from === to) return null;
  ids.splice(from, 1);
  ids.splice(to, 0, dragged);
  return ids;
}
