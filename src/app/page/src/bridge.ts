// The page's only way to the backend: the shell's command call and its event subscription.
// Everything else in the page talks to a Bridge, so tests hand it a fake one.

export interface BridgeEvent<T = unknown> {
  event: string;
  payload: T;
}

export interface Bridge {
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  // Answers the unsubscribe function.
  listen<T = unknown>(event: string, callback: (event: BridgeEvent<T>) => void): () => void;
}

// A failed command: the backend's error object {"code", "message"} or a plain text.
export class CommandError extends Error {
  readonly code: string | null;
  readonly command: string;
  constructor(command: string, code: string | null, message: string) {
    super(message);
    this.name = 'CommandError';
    this.code = code;
    this.command = command;
  }
  // The shell's own refusal of a command that no backend family has registered.
  get isUnknownCommand(): boolean {
    return this.code === null && this.message === `Command ${this.command} not found`;
  }
}

export function toCommandError(command: string, raw: unknown): CommandError {
  if (raw instanceof CommandError) return raw;
  if (typeof raw === 'string') return new CommandError(command, null, raw);
  if (raw && typeof raw === 'object') {
    const record = raw as { code?: unknown; message?: unknown };
    const message = typeof record.message === 'string' ? record.message : JSON.stringify(raw);
    return new CommandError(command, typeof record.code === 'string' ? record.code : null, message);
  }
  if (raw instanceof Error) return new CommandError(command, null, raw.message);
  return new CommandError(command, null, 'The command failed.');
}

// What the shell injects as window.__ONDREL__: rejections carry the backend's value as sent.
export interface ShellBridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, callback: (event: BridgeEvent) => void): () => void;
}

// The object the shell injects before the page's scripts; null when the page runs without it.
export function shellBridge(): Bridge | null {
  const shell = (window as unknown as { __ONDREL__?: ShellBridge }).__ONDREL__;
  return shell ? wrapShell(shell) : null;
}

export function wrapShell(shell: ShellBridge): Bridge {
  return {
    async invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
      try {
        return (await shell.invoke(command, args)) as T;
      } catch (raw) {
        throw toCommandError(command, raw);
      }
    },
    listen<T>(event: string, callback: (event: BridgeEvent<T>) => void) {
      return shell.listen(event, callback as (event: BridgeEvent) => void);
    },
  };
}

export function describeError(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  return 'Something went wrong.';
}
