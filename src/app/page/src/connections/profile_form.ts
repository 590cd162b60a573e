// The profile editor's form: its fields, filled from a saved profile's summary (which carries no
// secret), and the save and test requests built from them. Secrets are sent only when typed.

import type { Engine } from '../api/commands';
import type {
  EnvironmentChoiceRequest,
  PostgresConnectionRequest,
  ProfileSummary,
  SaveProfileRequest,
  SqliteConnectionRequest,
  WorkspaceChoiceRequest,
} from '../api/types';

export const engineLabels: Record<Engine, string> = {
  postgresql: 'PostgreSQL',
  mysql: 'MySQL',
  mariadb: 'MariaDB',
  sqlserver: 'SQL Server',
  sqlite: 'SQLite',
};

export const defaultPorts: Record<Engine, number> = {
  postgresql: 5432,
  mysql: 3306,
  mariadb: 3306,
  sqlserver: 1433,
  sqlite: 1,
};

export const sslModes = ['disable', 'prefer', 'require', 'verify-ca', 'verify-full'] as const;
export const sshAuthMethods = ['password', 'privateKey', 'agent'] as const;

export interface ProfileForm {
  profileId: string | null;
  engine: Engine;
  customName: string;
  workspaceId: string | null;   // null: a new workspace named newWorkspaceName
  newWorkspaceName: string;
  color: string;
  environmentId: string | null; // null: a new environment named newEnvironmentName
  newEnvironmentName: string;
  host: string;
  port: string;
  database: string;
  username: string;
  password: string;             // typed only; never filled from the backend
  passwordStored: boolean;
  sslMode: string;
  connectTimeoutSeconds: string;
  caCertificatePath: string;
  clientCertificatePath: string;
  clientKeyPath: string;
  clientCertificatePassword: string;
  passwordSource: string;
  passwordReference: string;
  useSsh: boolean;
  sshHost: string;
  sshPort: string;
  sshUsername: string;
  sshAuthMethod: string;
  sshPrivateKeyPath: string;
  sshSecret: string;
  sqlserverInstance: string;
  sqlserverAuthentication: string;
  sqlitePath: string;
  locked: boolean;
}

export function newProfileForm(engine: Engine, workspaceId: string | null, environmentId: string | null, color = 'blue'): ProfileForm {
  return {
    profileId: null,
    engine,
    customName: '',
    workspaceId,
    newWorkspaceName: '',
    color,
    environmentId,
    newEnvironmentName: '',
    host: engine === 'sqlite' ? '' : 'localhost',
    port: String(defaultPorts[engine]),
    database: '',
    username: '',
    password: '',
    passwordStored: false,
    sslMode: 'prefer',
    connectTimeoutSeconds: '10',
    caCertificatePath: '',
    clientCertificatePath: '',
    clientKeyPath: '',
    clientCertificatePassword: '',
    passwordSource: '',
    passwordReference: '',
    useSsh: false,
    sshHost: '',
    sshPort: '22',
    sshUsername: '',
    sshAuthMethod: 'privateKey',
    sshPrivateKeyPath: '',
    sshSecret: '',
    sqlserverInstance: '',
    sqlserverAuthentication: 'sql',
    sqlitePath: '',
    // A new profile is locked unless the user says otherwise, as the backend stores one saved without a choice.
    locked: true,
  };
}

export function isEngine(name: string): name is Engine {
  return name in engineLabels;
}

export function formFromProfile(profile: ProfileSummary, workspaceId: string, environmentId: string, color: string): ProfileForm {
  const engine: Engine = isEngine(profile.engine) ? profile.engine : 'postgresql';
  const form = newProfileForm(engine, workspaceId, environmentId, color);
  const tunnel = profile.sshTunnel;
  return {
    ...form,
    profileId: profile.id,
    customName: profile.customName,
    host: profile.host,
    port: String(profile.port),
    database: engine === 'sqlite' ? '' : profile.database,
    sqlitePath: engine === 'sqlite' ? profile.database : '',
    username: profile.username,
    passwordStored: profile.passwordStored,
    sslMode: profile.sslMode || form.sslMode,
    connectTimeoutSeconds: String(profile.connectTimeoutSeconds),
    caCertificatePath: profile.security?.caCertificatePath ?? '',
    clientCertificatePath: profile.security?.clientCertificatePath ?? '',
    clientKeyPath: profile.security?.clientKeyPath ?? '',
    passwordSource: profile.security?.passwordSource ?? '',
    passwordReference: profile.security?.passwordReference ?? '',
    useSsh: tunnel !== null,
    sshHost: tunnel?.host ?? '',
    sshPort: String(tunnel?.port ?? 22),
    sshUsername: tunnel?.username ?? '',
    sshAuthMethod: tunnel?.authMethod ?? 'privateKey',
    sshPrivateKeyPath: tunnel?.privateKeyPath ?? '',
    sqlserverInstance: profile.sqlserver?.instance ?? '',
    sqlserverAuthentication: profile.sqlserver?.authentication ?? 'sql',
    locked: profile.locked,
  };
}

// What is wrong with the form before anything is sent; empty when it can be sent.
export function formProblems(form: ProfileForm): string[] {
  const problems: string[] = [];
  if (!form.customName.trim()) problems.push('Give the connection a name.');
  if (form.workspaceId === null && !form.newWorkspaceName.trim()) problems.push('Choose a workspace or name a new one.');
  if (form.environmentId === null && !form.newEnvironmentName.trim()) problems.push('Choose an environment or name a new one.');
  if (form.engine === 'sqlite') {
    if (!form.sqlitePath.trim()) problems.push('Choose a SQLite database file.');
    return problems;
  }
  if (!form.host.trim()) problems.push('Enter the server host.');
  const port = Number(form.port);
  if (!Number.isInteger(port) || port < 1 || port > 65535) problems.push('The port is a number from 1 to 65535.');
  const timeout = Number(form.connectTimeoutSeconds);
  if (!Number.isInteger(timeout) || timeout < 1 || timeout > 60) problems.push('The connect timeout is 1 to 60 seconds.');
  if (form.useSsh) {
    if (!form.sshHost.trim()) problems.push('Enter the SSH host.');
    const sshPort = Number(form.sshPort);
    if (!Number.isInteger(sshPort) || sshPort < 1 || sshPort > 65535) problems.push('The SSH port is a number from 1 to 65535.');
  }
  return problems;
}

const orNull = (text: string) => (text === '' ? null : text);

export function connectionRequestOf(form: ProfileForm): PostgresConnectionRequest | SqliteConnectionRequest {
  if (form.engine === 'sqlite') return { path: form.sqlitePath };
  const security =
    form.caCertificatePath || form.clientCertificatePath || form.clientKeyPath || form.clientCertificatePassword ||
    form.passwordSource || form.passwordReference
      ? {
          caCertificatePath: form.caCertificatePath,
          clientCertificatePath: form.clientCertificatePath,
          clientKeyPath: form.clientKeyPath,
          clientCertificatePassword: orNull(form.clientCertificatePassword),
          passwordSource: form.passwordSource,
          passwordReference: form.passwordReference,
        }
      : null;
  return {
    host: form.host.trim(),
    port: Number(form.port),
    database: form.database,
    username: form.username,
    password: orNull(form.password),
    sslMode: form.sslMode,
    connectTimeoutSeconds: Number(form.connectTimeoutSeconds),
    sshTunnel: form.useSsh
      ? {
          host: form.sshHost.trim(),
          port: Number(form.sshPort),
          username: form.sshUsername,
          authMethod: form.sshAuthMethod,
          privateKeyPath: form.sshPrivateKeyPath,
          secret: orNull(form.sshSecret),
          jumpHosts: [],
        }
      : null,
    sqlserver:
      form.engine === 'sqlserver'
        ? { instance: form.sqlserverInstance, authentication: form.sqlserverAuthentication }
        : null,
    security,
    cloudAuth: null,
  };
}

export function saveRequestOf(form: ProfileForm): SaveProfileRequest<PostgresConnectionRequest | SqliteConnectionRequest> {
  const workspace: WorkspaceChoiceRequest =
    form.workspaceId !== null
      ? { id: form.workspaceId, newName: null, color: form.color }
      : { id: null, newName: form.newWorkspaceName.trim(), color: form.color };
  const environment: EnvironmentChoiceRequest =
    form.environmentId !== null ? { id: form.environmentId, newName: null } : { id: null, newName: form.newEnvironmentName.trim() };
  return {
    profileId: form.profileId,
    workspace,
    environment,
    customName: form.customName.trim(),
    connection: connectionRequestOf(form),
    locked: form.profileId === null ? form.locked : null,
  };
}

// Forgets every typed secret (after a save or when the editor closes).
export function withoutSecrets(form: ProfileForm): ProfileForm {
  return { ...form, password: '', clientCertificatePassword: '', sshSecret: '' };
}
