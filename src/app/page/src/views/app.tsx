// The workbench: title bar, connection tree, SQL editor tabs, profile editor and status bar.
// Views appear only for the features whose commands the backend carries.

import { useEffect, useMemo, useState } from 'preact/hooks';
import { type Bridge, describeError, toCommandError } from '../bridge';
import { Api } from '../api/commands';
import { type Capabilities, probeFeatures } from '../api/availability';
import type { ProfileSummary } from '../api/types';
import { TreeStore } from '../connections/tree_store';
import { type ProfileForm, formFromProfile, isEngine, newProfileForm } from '../connections/profile_form';
import { SqlEventHub } from '../sql/sql_events';
import { ConfirmDialog } from './dialogs';
import { ProfileEditor } from './profile_editor';
import { Recovery } from './recovery';
import { Sidebar } from './sidebar';
import { SqlTab, type SqlTabModel } from './sql_tab';

export type StoreState = 'pending' | 'bootstrap' | 'secured' | 'unavailable' | 'failed' | 'damaged';

interface Startup extends Capabilities {
  store: StoreState;
  storeText: string;
}

// A version 4 UUID for an editor. getRandomValues exists in every context; randomUUID only in
// secure ones.
function newId(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

// Codes of a store that exists but cannot be read: the user is offered to start fresh.
const damagedStoreCodes = ['database_corrupt', 'database_key_invalid', 'database_key_missing'];

// The store's state as the store itself answers it: where its key lives says nothing about
// whether it opened, so a store command is asked as well.
async function storeState(api: Api): Promise<{ store: StoreState; storeText: string }> {
  let keyState: string;
  try {
    keyState = String(await api.secureStorageStatus());
  } catch {
    keyState = 'failed';
  }
  try {
    await api.loadSettings();
    return { store: keyState === 'bootstrap' || keyState === 'secured' ? keyState : 'failed', storeText: keyState };
  } catch (raw) {
    const error = toCommandError('load_settings', raw);
    const damaged = error.code !== null && damagedStoreCodes.includes(error.code);
    const state: StoreState = damaged ? 'damaged' : 'unavailable';
    return { store: state, storeText: `${state}: ${error.message}` };
  }
}

async function start(api: Api, bridge: Bridge): Promise<Startup> {
  const [capabilities, store] = await Promise.all([probeFeatures(bridge), storeState(api)]);
  return { ...capabilities, ...store };
}

export function App({ bridge }: { bridge: Bridge }) {
  const api = useMemo(() => new Api(bridge), [bridge]);
  const hub = useMemo(() => new SqlEventHub(bridge), [bridge]);
  const tree = useMemo(() => new TreeStore(api, bridge), [api, bridge]);
  const [startup, setStartup] = useState<Startup | null>(null);
  const [tabs, setTabs] = useState<SqlTabModel[]>([]);
  const [activeTab, setActiveTab] = useState<string | null>(null);
  const [profileForm, setProfileForm] = useState<ProfileForm | null>(null);
  const [quitAsked, setQuitAsked] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);

  const closeTab = (editorId: string) => {
    const rest = tabs.filter((tab) => tab.editorId !== editorId);
    setTabs(rest);
    if (activeTab === editorId) setActiveTab(rest[rest.length - 1]?.editorId ?? null);
  };

  const runStartup = () => {
    start(api, bridge).then(setStartup, (error) => setStartup({
      features: { connectionTree: false, connect: false, profileEditor: false, sqlRuns: false, transactions: false, transactionRecords: false, connectionLock: false },
      savable: [], testable: [], ssh: false, store: 'failed', storeText: describeError(error),
    }));
  };

  useEffect(() => {
    runStartup();
    // The shell's own events: the last one is kept on the body, where the window tests read it.
    const stops = ['request-application-quit', 'native-menu-command', 'open-request'].map((name) =>
      bridge.listen(name, () => { document.body.dataset.lastEvent = name; }));
    stops.push(bridge.listen('request-application-quit', () => setQuitAsked(true)));
    stops.push(bridge.listen<string>('native-menu-command', ({ payload }) => setMenuCommand({ id: String(payload) })));
    return () => stops.forEach((stop) => stop());
  }, []);

  // Menu items that act on the workbench itself.
  const [menuCommand, setMenuCommand] = useState<{ id: string } | null>(null);
  useEffect(() => {
    if (menuCommand?.id === 'close-tab' && activeTab) closeTab(activeTab);
  }, [menuCommand]);

  // The window is shown once the first view is in place.
  useEffect(() => {
    if (!startup) return;
    document.body.dataset.store = startup.store;
    api.revealMainWindow().then(
      () => { document.body.dataset.bridge = 'connected'; },
      (error) => { document.body.dataset.bridge = 'failed'; setNotice(describeError(error)); },
    );
    if (startup.store !== 'damaged' && startup.features.connectionTree) {
      tree.load().catch((error) => setNotice(describeError(error)));
      if (startup.features.connect) tree.runAutoConnect().catch((error) => setNotice(describeError(error)));
    }
  }, [startup]);

  if (!startup) return <div class="app loading" />;
  const features = startup.features;
  const damaged = startup.store === 'damaged';
  const openEditor = (profile: ProfileSummary) => {
    const tab: SqlTabModel = { editorId: newId(), profileId: profile.id, engine: profile.engine, title: profile.customName, text: '' };
    setTabs([...tabs, tab]);
    setActiveTab(tab.editorId);
    setProfileForm(null);
  };
  const editProfile = (profile: ProfileSummary | null, workspaceId: string | null, environmentId: string | null) => {
    const workspace = tree.tree.workspaces.find((candidate) => candidate.id === workspaceId) ?? tree.tree.workspaces[0] ?? null;
    if (profile && workspace && environmentId) {
      setProfileForm(formFromProfile(profile, workspace.id, environmentId, workspace.color));
    } else {
      setProfileForm(newProfileForm(startup.savable[0] ?? 'postgresql', workspace?.id ?? null, environmentId ?? workspace?.environments[0]?.id ?? null,
        workspace?.color ?? 'blue'));
    }
  };

  return (
    <div class="app" data-features={Object.entries(features).filter(([, on]) => on).map(([name]) => name).join(' ')}>
      <header class="title-bar">
        <span class="product">Ondrel</span>
        {features.profileEditor && !damaged ? (
          <button type="button" class="title-action" onClick={() => editProfile(null, null, null)}>New connection</button>
        ) : null}
      </header>
      <div class="workbench">
        {damaged ? <Recovery api={api} message={startup.storeText} onReset={runStartup} /> : null}
        {features.connectionTree && !damaged ? (
          <Sidebar api={api} store={tree} canConnect={features.connect} canLock={features.connectionLock}
            actions={{
              openEditor: (profile) => (features.sqlRuns ? openEditor(profile) : setNotice('Running SQL is not available in this build.')),
              editProfile: (profile, workspaceId, environmentId) => (features.profileEditor
                ? editProfile(profile, workspaceId, environmentId)
                : setNotice('Editing connections is not available in this build.')),
            }} />
        ) : null}
        {damaged ? null : <main class="main-area">
          {tabs.length > 0 ? (
            <div class="editor-tabs" role="tablist" aria-label="SQL editors">
              {tabs.map((tab) => (
                <div key={tab.editorId} role="tab" aria-selected={tab.editorId === activeTab}
                  class={tab.editorId === activeTab ? 'tab active' : 'tab'}>
                  <button type="button" class="tab-title" onClick={() => { setActiveTab(tab.editorId); setProfileForm(null); }}>{tab.title}</button>
                  <button type="button" class="icon" aria-label={`Close ${tab.title}`} onClick={() => closeTab(tab.editorId)}>×</button>
                </div>
              ))}
            </div>
          ) : null}
          {tabs.map((tab) => (
            <div key={tab.editorId} class="tab-panel" hidden={tab.editorId !== activeTab || profileForm !== null}>
              <SqlTab api={api} hub={hub} tab={tab} transactions={features.transactions} records={features.transactionRecords} />
            </div>
          ))}
          {profileForm ? (
            <ProfileEditor key={profileForm.profileId ?? 'new'} api={api} initial={profileForm} workspaces={tree.tree.workspaces}
              sshAvailable={startup.ssh} engines={startup.savable} testable={startup.testable}
              onClose={() => setProfileForm(null)}
              onSaved={(profileId) => {
                setProfileForm(null);
                tree.load().then(() => {
                  const saved = tree.find(profileId)?.profile;
                  if (saved && isEngine(saved.engine)) setNotice(`Saved “${saved.customName}”.`);
                }, (error) => setNotice(describeError(error)));
              }} />
          ) : null}
          {tabs.length === 0 && !profileForm ? (
            <div class="welcome">
              <h1>Ondrel</h1>
              <p>{features.connectionTree
                ? 'Open a SQL editor from a connection in the sidebar, or add a new connection.'
                : 'A local-first database workbench.'}</p>
            </div>
          ) : null}
        </main>}
      </div>
      <footer class="status-bar" id="store-band">
        <span>Local store: <span id="store">{startup.storeText}</span></span>
        {notice ? <span class="notice-text" role="status">{notice}</span> : null}
      </footer>
      {quitAsked ? (
        <ConfirmDialog id="quit-prompt" title="Quit Ondrel?" confirmLabel="Quit"
          message={<p>Open editors and their sessions are closed.</p>}
          onAnswer={(quit) => {
            setQuitAsked(false);
            if (quit) api.closeApplication().catch((error) => setNotice(describeError(error)));
          }} />
      ) : null}
    </div>
  );
}
