// The connection form for PostgreSQL, MySQL, MariaDB, SQL Server and SQLite: test the settings,
// save the profile. Passwords are typed into password fields and never shown again: the backend's
// answers carry none, and the form forgets what was typed once it is saved or closed.

import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { CommandError, describeError } from '../bridge';
import type { Api, Engine } from '../api/commands';
import { type SessionSummary, type WorkspaceSummary, workspacePalette } from '../api/types';
import {
  type ProfileForm,
  connectionRequestOf,
  engineLabels,
  defaultPorts,
  formProblems,
  saveRequestOf,
  sslModes,
  sshAuthMethods,
  withoutSecrets,
} from '../connections/profile_form';

interface Props {
  api: Api;
  initial: ProfileForm;
  workspaces: WorkspaceSummary[];
  sshAvailable: boolean;
  // Engines whose save (and test) commands the backend carries.
  engines: Engine[];
  testable: Engine[];
  onSaved: (profileId: string) => void;
  onClose: () => void;
}

function Field({ id, label, children }: { id: string; label: string; children: ComponentChildren }) {
  return (
    <div class="field">
      <label for={id}>{label}</label>
      {children}
    </div>
  );
}

export function ProfileEditor({ api, initial, workspaces, sshAvailable, engines, testable, onSaved, onClose }: Props) {
  const [form, setForm] = useState<ProfileForm>(initial);
  const [busy, setBusy] = useState<'test' | 'save' | null>(null);
  const [tested, setTested] = useState<SessionSummary | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [needsSecureStorage, setNeedsSecureStorage] = useState(false);
  const update = (patch: Partial<ProfileForm>) => setForm({ ...form, ...patch });
  const text = (key: keyof ProfileForm) => ({
    value: form[key] as string,
    onInput: (event: Event) => update({ [key]: (event.target as HTMLInputElement).value } as Partial<ProfileForm>),
  });
  const problems = formProblems(form);
  const workspace = workspaces.find((candidate) => candidate.id === form.workspaceId) ?? null;
  const server = form.engine !== 'sqlite';

  const test = async () => {
    setBusy('test');
    setError(null);
    setTested(null);
    try {
      setTested(await api.testConnection(form.engine, connectionRequestOf(form)));
    } catch (failure) {
      setError(describeError(failure));
    } finally {
      setBusy(null);
    }
  };

  const save = async () => {
    setBusy('save');
    setError(null);
    try {
      const change = await api.saveProfile(form.engine, saveRequestOf(form));
      setForm(withoutSecrets(form));
      onSaved(change.profileId);
    } catch (failure) {
      setNeedsSecureStorage(failure instanceof CommandError && failure.code === 'secure_storage_required');
      setError(describeError(failure));
    } finally {
      setBusy(null);
    }
  };

  const activate = async () => {
    try {
      await api.activateSecureStorage();
      setNeedsSecureStorage(false);
      setError(null);
    } catch (failure) {
      setError(describeError(failure));
    }
  };

  return (
    <section class="profile-editor" aria-label="Connection settings"
      onKeyDown={(event) => { if (event.key === 'Escape') { event.preventDefault(); onClose(); } }}>
      <h2>{form.profileId ? `Edit ${initial.customName}` : 'New connection'}</h2>
      <form onSubmit={(event) => { event.preventDefault(); if (problems.length === 0) void save(); }}>
        <div class="form-grid">
          <Field id="profile-engine" label="Database">
            <select id="profile-engine" value={form.engine} disabled={form.profileId !== null}
              onChange={(event) => {
                const engine = (event.target as HTMLSelectElement).value as Engine;
                update({ engine, port: String(defaultPorts[engine]) });
              }}>
              {(Object.keys(engineLabels) as Engine[]).filter((engine) => engines.includes(engine) || engine === form.engine)
                .map((engine) => <option key={engine} value={engine}>{engineLabels[engine]}</option>)}
            </select>
          </Field>
          <Field id="profile-name" label="Name"><input id="profile-name" {...text('customName')} /></Field>
          <Field id="profile-workspace" label="Workspace">
            <select id="profile-workspace" value={form.workspaceId ?? ''}
              onChange={(event) => {
                const id = (event.target as HTMLSelectElement).value || null;
                const chosen = workspaces.find((candidate) => candidate.id === id);
                update({ workspaceId: id, environmentId: chosen?.environments[0]?.id ?? null, color: chosen?.color ?? form.color });
              }}>
              {workspaces.map((candidate) => <option key={candidate.id} value={candidate.id}>{candidate.name}</option>)}
              <option value="">New workspace…</option>
            </select>
          </Field>
          {form.workspaceId === null ? (
            <Field id="profile-new-workspace" label="New workspace name"><input id="profile-new-workspace" {...text('newWorkspaceName')} /></Field>
          ) : null}
          <Field id="profile-color" label="Colour">
            <select id="profile-color" value={form.color} onChange={(event) => update({ color: (event.target as HTMLSelectElement).value })}>
              {workspacePalette.map((entry) => <option key={entry} value={entry}>{entry}</option>)}
            </select>
          </Field>
          <Field id="profile-environment" label="Environment">
            <select id="profile-environment" value={form.environmentId ?? ''}
              onChange={(event) => update({ environmentId: (event.target as HTMLSelectElement).value || null })}>
              {(workspace?.environments ?? []).map((environment) => <option key={environment.id} value={environment.id}>{environment.name}</option>)}
              <option value="">New environment…</option>
            </select>
          </Field>
          {form.environmentId === null ? (
            <Field id="profile-new-environment" label="New environment name"><input id="profile-new-environment" {...text('newEnvironmentName')} /></Field>
          ) : null}

          {server ? (
            <>
              <Field id="profile-host" label="Host"><input id="profile-host" {...text('host')} /></Field>
              <Field id="profile-port" label="Port"><input id="profile-port" inputMode="numeric" {...text('port')} /></Field>
              <Field id="profile-database" label="Database name"><input id="profile-database" {...text('database')} /></Field>
              <Field id="profile-username" label="User name"><input id="profile-username" autoComplete="off" {...text('username')} /></Field>
              <Field id="profile-password" label="Password">
                <input id="profile-password" type="password" autoComplete="new-password"
                  placeholder={form.passwordStored ? 'Stored: leave empty to keep it' : ''} {...text('password')} />
              </Field>
              <Field id="profile-ssl" label="TLS">
                <select id="profile-ssl" value={form.sslMode} onChange={(event) => update({ sslMode: (event.target as HTMLSelectElement).value })}>
                  {sslModes.map((mode) => <option key={mode} value={mode}>{mode}</option>)}
                </select>
              </Field>
              <Field id="profile-timeout" label="Connect timeout (s)"><input id="profile-timeout" inputMode="numeric" {...text('connectTimeoutSeconds')} /></Field>
              {form.engine === 'sqlserver' ? (
                <>
                  <Field id="profile-instance" label="Instance"><input id="profile-instance" {...text('sqlserverInstance')} /></Field>
                  <Field id="profile-auth" label="Authentication">
                    <select id="profile-auth" value={form.sqlserverAuthentication}
                      onChange={(event) => update({ sqlserverAuthentication: (event.target as HTMLSelectElement).value })}>
                      <option value="sql">SQL Server login</option>
                      <option value="windows">Windows account</option>
                    </select>
                  </Field>
                </>
              ) : null}
            </>
          ) : (
            <Field id="profile-path" label="Database file"><input id="profile-path" {...text('sqlitePath')} placeholder="/path/to/file.sqlite3" /></Field>
          )}
        </div>

        {server ? (
          <details class="form-section">
            <summary>Certificates and secret sources</summary>
            <div class="form-grid">
              <Field id="profile-ca" label="CA certificate file"><input id="profile-ca" {...text('caCertificatePath')} /></Field>
              <Field id="profile-cert" label="Client certificate file"><input id="profile-cert" {...text('clientCertificatePath')} /></Field>
              <Field id="profile-key" label="Client key file"><input id="profile-key" {...text('clientKeyPath')} /></Field>
              <Field id="profile-cert-password" label="Client certificate password">
                <input id="profile-cert-password" type="password" autoComplete="new-password" {...text('clientCertificatePassword')} />
              </Field>
              <Field id="profile-secret-source" label="Password source"><input id="profile-secret-source" {...text('passwordSource')} placeholder="e.g. env" /></Field>
              <Field id="profile-secret-reference" label="Password reference"><input id="profile-secret-reference" {...text('passwordReference')} /></Field>
            </div>
          </details>
        ) : null}

        {server && sshAvailable ? (
          <div class="form-section">
            <label class="inline"><input type="checkbox" checked={form.useSsh} onChange={(event) => update({ useSsh: (event.target as HTMLInputElement).checked })} /> Connect through an SSH tunnel</label>
            {form.useSsh ? (
              <div class="form-grid">
                <Field id="ssh-host" label="SSH host"><input id="ssh-host" {...text('sshHost')} /></Field>
                <Field id="ssh-port" label="SSH port"><input id="ssh-port" inputMode="numeric" {...text('sshPort')} /></Field>
                <Field id="ssh-user" label="SSH user"><input id="ssh-user" {...text('sshUsername')} /></Field>
                <Field id="ssh-auth" label="SSH sign-in">
                  <select id="ssh-auth" value={form.sshAuthMethod} onChange={(event) => update({ sshAuthMethod: (event.target as HTMLSelectElement).value })}>
                    {sshAuthMethods.map((method) => <option key={method} value={method}>{method}</option>)}
                  </select>
                </Field>
                <Field id="ssh-key" label="Private key file"><input id="ssh-key" {...text('sshPrivateKeyPath')} /></Field>
                <Field id="ssh-secret" label="SSH password or key passphrase">
                  <input id="ssh-secret" type="password" autoComplete="new-password" {...text('sshSecret')} />
                </Field>
              </div>
            ) : null}
          </div>
        ) : null}

        {form.profileId === null ? (
          <label class="inline"><input type="checkbox" checked={form.locked} onChange={(event) => update({ locked: (event.target as HTMLInputElement).checked })} /> Lock: only read-only SQL runs</label>
        ) : null}

        {problems.length > 0 ? <ul class="problems">{problems.map((problem) => <li key={problem}>{problem}</li>)}</ul> : null}
        {error ? <p class="error-text" role="alert">{error}</p> : null}
        {needsSecureStorage ? <button type="button" onClick={() => void activate()}>Activate secure storage</button> : null}
        {tested ? (
          <p class="test-result" role="status">
            Connected to {tested.displayLabel} ({tested.serverVersion}) in {tested.elapsedMs} ms
            {tested.verification ? ` · ${tested.verification.encrypted ? `encrypted${tested.verification.protocol ? ` (${tested.verification.protocol})` : ''}` : 'not encrypted'}` : ''}
          </p>
        ) : null}
        <div class="dialog-actions">
          <button type="button" onClick={onClose}>Close</button>
          {testable.includes(form.engine) ? (
            <button type="button" disabled={busy !== null || problems.length > 0} onClick={() => void test()}>
              {busy === 'test' ? 'Testing…' : 'Test connection'}
            </button>
          ) : null}
          <button type="submit" class="primary" disabled={busy !== null || problems.length > 0 || !engines.includes(form.engine)}>{busy === 'save' ? 'Saving…' : 'Save'}</button>
        </div>
      </form>
    </section>
  );
}
