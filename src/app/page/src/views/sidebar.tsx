// The connection tree: workspaces, their environments and profiles, with each profile's
// connection and lock state. Workspaces are created, renamed, recoloured, reordered (drag, or
// Alt+Up / Alt+Down) and deleted here; profiles are connected, locked, edited and deleted.

import { useState } from 'preact/hooks';
import { describeError } from '../bridge';
import type { Api } from '../api/commands';
import { type ProfileSummary, type WorkspaceSummary, workspacePalette } from '../api/types';
import { type TreeStore, droppedWorkspaceIds, reorderedWorkspaceIds } from '../connections/tree_store';
import { ConfirmDialog, Dialog } from './dialogs';
import { useSubscription } from './use_store';

export interface SidebarActions {
  openEditor(profile: ProfileSummary): void;
  editProfile(profile: ProfileSummary | null, workspaceId: string | null, environmentId: string | null): void;
}

type Pending =
  | { kind: 'workspace'; workspace: WorkspaceSummary | null }
  | { kind: 'renameProfile'; profile: ProfileSummary; workspace: WorkspaceSummary; environmentId: string }
  | { kind: 'deleteWorkspace'; workspace: WorkspaceSummary }
  | { kind: 'deleteProfile'; profile: ProfileSummary };

export function Sidebar({ api, store, actions, canConnect, canLock }: {
  api: Api; store: TreeStore; actions: SidebarActions; canConnect: boolean; canLock: boolean;
}) {
  useSubscription(store);
  const [pending, setPending] = useState<Pending | null>(null);
  const [error, setError] = useState<string | null>(null);
  // What is being dragged: a workspace (to reorder) or a profile (to move to an environment).
  const [dragged, setDragged] = useState<{ kind: 'workspace' | 'profile'; id: string } | null>(null);

  const attempt = async (work: () => Promise<unknown>) => {
    try {
      setError(null);
      await work();
    } catch (failure) {
      setError(describeError(failure));
    }
  };
  const reorder = (ids: string[] | null) => {
    if (ids) void attempt(async () => store.replace(await api.reorderWorkspaces(ids)));
  };

  return (
    <nav class="sidebar" aria-label="Connections">
      <div class="sidebar-head">
        <span>Connections</span>
        <button type="button" class="icon" title="New workspace" aria-label="New workspace"
          onClick={() => setPending({ kind: 'workspace', workspace: null })}>+</button>
      </div>
      {error ? <p class="error-text sidebar-error" role="alert">{error}</p> : null}
      <ul class="tree" role="tree">
        {store.tree.workspaces.map((workspace) => (
          <li key={workspace.id} role="treeitem" aria-expanded="true" class="workspace" data-workspace={workspace.name}
            draggable onDragStart={() => setDragged({ kind: 'workspace', id: workspace.id })} onDragEnd={() => setDragged(null)}
            onDragOver={(event) => { if (dragged?.kind === 'workspace') event.preventDefault(); }}
            onDrop={(event) => {
              if (dragged?.kind !== 'workspace') return;
              event.preventDefault();
              reorder(droppedWorkspaceIds(store.tree, dragged.id, workspace.id));
              setDragged(null);
            }}>
            <div class="workspace-row" tabIndex={0}
              onKeyDown={(event) => {
                if (event.altKey && (event.key === 'ArrowUp' || event.key === 'ArrowDown')) {
                  event.preventDefault();
                  reorder(reorderedWorkspaceIds(store.tree, workspace.id, event.key === 'ArrowUp' ? -1 : 1));
                } else if (event.key === 'F2') {
                  event.preventDefault();
                  setPending({ kind: 'workspace', workspace });
                } else if (event.key === 'Delete') {
                  event.preventDefault();
                  setPending({ kind: 'deleteWorkspace', workspace });
                }
              }}>
              <span class={`swatch color-${workspace.color}`} aria-hidden="true" />
              <span class="name">{workspace.name}</span>
              <span class="row-actions">
                <button type="button" class="icon" title="New connection" aria-label={`New connection in ${workspace.name}`}
                  onClick={() => actions.editProfile(null, workspace.id, workspace.environments[0]?.id ?? null)}>+</button>
                <button type="button" class="icon" title="Rename or recolour" aria-label={`Edit workspace ${workspace.name}`}
                  onClick={() => setPending({ kind: 'workspace', workspace })}>Edit</button>
                <button type="button" class="icon" title="Delete workspace" aria-label={`Delete workspace ${workspace.name}`}
                  onClick={() => setPending({ kind: 'deleteWorkspace', workspace })}>Delete</button>
              </span>
            </div>
            <ul role="group">
              {workspace.environments.map((environment) => (
                <li key={environment.id} role="treeitem" aria-expanded="true" class="environment">
                  <div class="environment-row"
                    onDragOver={(event) => { if (dragged?.kind === 'profile') event.preventDefault(); }}
                    onDrop={(event) => {
                      if (dragged?.kind !== 'profile') return;
                      event.preventDefault();
                      event.stopPropagation();
                      const profileId = dragged.id;
                      setDragged(null);
                      void attempt(async () => store.replace(await api.moveConnectionProfile(profileId, workspace.id, environment.id)));
                    }}>
                    <span class={`classification class-${environment.classification}`}>{environment.name}</span>
                  </div>
                  <ul role="group">
                    {environment.connections.map((profile) => (
                      <ProfileRow key={profile.id} profile={profile} store={store} canConnect={canConnect} canLock={canLock}
                        onOpen={() => actions.openEditor(profile)}
                        onEdit={() => actions.editProfile(profile, workspace.id, environment.id)}
                        onRename={() => setPending({ kind: 'renameProfile', profile, workspace, environmentId: environment.id })}
                        onDragStart={() => setDragged({ kind: 'profile', id: profile.id })}
                        onDragEnd={() => setDragged(null)}
                        onDelete={() => setPending({ kind: 'deleteProfile', profile })}
                        onError={setError} />
                    ))}
                  </ul>
                </li>
              ))}
            </ul>
          </li>
        ))}
      </ul>
      {pending?.kind === 'workspace' ? (
        <WorkspaceDialog workspace={pending.workspace} onDone={async (name, color) => {
          if (name === null) {
            setPending(null);
            return;
          }
          const target = pending.workspace;
          await attempt(async () => store.replace(target
            ? await api.updateWorkspace(target.id, name, color)
            : await api.createWorkspace(name, color)));
          setPending(null);
        }} />
      ) : null}
      {pending?.kind === 'renameProfile' ? (
        <RenameDialog name={pending.profile.customName} onDone={(name) => {
          const target = pending;
          setPending(null);
          if (name === null) return;
          void attempt(async () => {
            await api.updateProfileDetails({
              profileId: target.profile.id,
              workspace: { id: target.workspace.id, newName: null, color: target.workspace.color },
              environment: { id: target.environmentId, newName: null },
              customName: name,
            });
            await store.load();
          });
        }} />
      ) : null}
      {pending?.kind === 'deleteWorkspace' ? (
        <ConfirmDialog id="delete-workspace" title="Delete workspace" danger confirmLabel="Delete"
          message={<p>Delete the workspace “{pending.workspace.name}” with all its environments and saved connections? Their open sessions are closed.</p>}
          onAnswer={(yes) => {
            const target = pending.workspace;
            setPending(null);
            if (yes) void attempt(async () => store.replace(await api.deleteWorkspace(target.id)));
          }} />
      ) : null}
      {pending?.kind === 'deleteProfile' ? (
        <ConfirmDialog id="delete-profile" title="Delete connection" danger confirmLabel="Delete"
          message={<p>Delete the saved connection “{pending.profile.customName}” and everything kept for it (history, snapshots)?</p>}
          onAnswer={(yes) => {
            const target = pending.profile;
            setPending(null);
            if (yes) void attempt(async () => store.replace(await api.deleteConnectionProfile(target.id)));
          }} />
      ) : null}
    </nav>
  );
}

function ProfileRow({ profile, store, canConnect, canLock, onOpen, onEdit, onRename, onDelete, onDragStart, onDragEnd, onError }: {
  profile: ProfileSummary; store: TreeStore; canConnect: boolean; canLock: boolean;
  onOpen: () => void; onEdit: () => void; onRename: () => void; onDelete: () => void;
  onDragStart: () => void; onDragEnd: () => void; onError: (text: string | null) => void;
}) {
  const busy = store.busy.has(profile.id);
  const auto = store.autoConnect.get(profile.id);
  const state = busy ? 'busy' : profile.state;
  const act = (work: () => Promise<unknown>) => {
    onError(null);
    work().catch((failure) => onError(describeError(failure)));
  };
  return (
    <li role="treeitem" class="profile" data-profile={profile.customName} data-state={state} data-locked={profile.locked}
      draggable onDragStart={(event) => { event.stopPropagation(); onDragStart(); }} onDragEnd={onDragEnd}>
      <div class="profile-row" tabIndex={0} onDblClick={onOpen}
        onKeyDown={(event) => {
          if (event.key === 'Enter') { event.preventDefault(); onOpen(); }
          else if (event.key === 'F2') { event.preventDefault(); onRename(); }
          else if (event.key === 'e' && event.ctrlKey) { event.preventDefault(); onEdit(); }
          else if (event.key === 'Delete') { event.preventDefault(); onDelete(); }
        }}>
        <span class={`state-dot state-${state}`} title={profile.statusMessage ?? state} aria-label={state} />
        <span class="name">{profile.customName}</span>
        <span class="engine">{profile.engine}</span>
        {profile.locked ? <span class="lock" title="Locked: only read-only SQL runs">locked</span> : null}
        <span class="row-actions">
          {canConnect ? (
            profile.state === 'connected'
              ? <button type="button" class="icon" disabled={busy} title="Disconnect" aria-label={`Disconnect ${profile.customName}`}
                  onClick={() => act(() => store.disconnect(profile.id))}>Disconnect</button>
              : <button type="button" class="icon" disabled={busy} title="Connect" aria-label={`Connect ${profile.customName}`}
                  onClick={() => act(() => store.connect(profile.id))}>Connect</button>
          ) : null}
          {canLock ? (
            <button type="button" class="icon" title={profile.locked ? 'Unlock' : 'Lock'} aria-label={`${profile.locked ? 'Unlock' : 'Lock'} ${profile.customName}`}
              onClick={() => act(() => store.setLocked(profile.id, !profile.locked))}>{profile.locked ? 'Unlock' : 'Lock'}</button>
          ) : null}
          <button type="button" class="icon" title="Open SQL editor" aria-label={`Open SQL editor on ${profile.customName}`} onClick={onOpen}>SQL</button>
          <button type="button" class="icon" title="Rename (F2)" aria-label={`Rename ${profile.customName}`} onClick={onRename}>Rename</button>
          <button type="button" class="icon" title="Edit connection (Ctrl+E)" aria-label={`Edit ${profile.customName}`} onClick={onEdit}>Edit</button>
          <button type="button" class="icon" title="Delete connection" aria-label={`Delete ${profile.customName}`} onClick={onDelete}>Delete</button>
        </span>
      </div>
      {profile.statusMessage || auto?.message ? (
        <div class="profile-status">{profile.statusMessage ?? auto?.message}</div>
      ) : null}
    </li>
  );
}

function WorkspaceDialog({ workspace, onDone }: { workspace: WorkspaceSummary | null; onDone: (name: string | null, color: string) => void }) {
  const [name, setName] = useState(workspace?.name ?? '');
  const [color, setColor] = useState(workspace?.color ?? 'blue');
  return (
    <Dialog id="workspace-dialog" title={workspace ? 'Edit workspace' : 'New workspace'} onDismiss={() => onDone(null, color)}>
      <form onSubmit={(event) => { event.preventDefault(); onDone(name, color); }}>
        <div class="field">
          <label for="workspace-name">Name</label>
          <input id="workspace-name" value={name} onInput={(event) => setName((event.target as HTMLInputElement).value)} required />
        </div>
        <fieldset class="palette">
          <legend>Colour</legend>
          {workspacePalette.map((entry) => (
            <label key={entry} class={`swatch-choice color-${entry}`} title={entry}>
              <input type="radio" name="workspace-color" value={entry} checked={color === entry}
                onChange={() => setColor(entry)} aria-label={entry} />
            </label>
          ))}
        </fieldset>
        <div class="dialog-actions">
          <button type="button" onClick={() => onDone(null, color)}>Cancel</button>
          <button type="submit" class="primary">{workspace ? 'Save' : 'Create'}</button>
        </div>
      </form>
    </Dialog>
  );
}

function RenameDialog({ name, onDone }: { name: string; onDone: (name: string | null) => void }) {
  const [value, setValue] = useState(name);
  return (
    <Dialog id="rename-profile" title="Rename connection" onDismiss={() => onDone(null)}>
      <form onSubmit={(event) => { event.preventDefault(); onDone(value); }}>
        <div class="field">
          <label for="profile-new-name">Name</label>
          <input id="profile-new-name" value={value} onInput={(event) => setValue((event.target as HTMLInputElement).value)} required />
        </div>
        <div class="dialog-actions">
          <button type="button" onClick={() => onDone(null)}>Cancel</button>
          <button type="submit" class="primary">Rename</button>
        </div>
      </form>
    </Dialog>
  );
}
