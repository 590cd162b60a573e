// Shown when the local store cannot be read: nothing that needs it can work. Starting fresh moves
// the unreadable files aside (never deletes them) and makes a new empty store.

import { useState } from 'preact/hooks';
import { describeError } from '../bridge';
import type { Api } from '../api/commands';
import { ConfirmDialog } from './dialogs';

export function Recovery({ api, message, onReset }: { api: Api; message: string; onReset: () => void }) {
  const [confirming, setConfirming] = useState(false);
  const [result, setResult] = useState<string | null>(null);
  return (
    <main class="recovery-area" data-view="recovery">
      <section class="recovery-panel">
        <h1>Ondrel's local data could not be read</h1>
        <p role="alert">{message}</p>
        <p>Your saved connections, history and settings are in that store. You can quit and restore a backup of the
          data folder, or start fresh: the unreadable files are kept beside the new store under new names, and nothing
          is deleted.</p>
        <div class="dialog-actions">
          <button type="button" onClick={() => void api.closeApplication()}>Quit</button>
          <button type="button" class="fresh" onClick={() => setConfirming(true)}>Start fresh</button>
        </div>
        {result ? <p role="status" class="error-text">{result}</p> : null}
      </section>
      {confirming ? (
        <ConfirmDialog id="reset-store" title="Start fresh?" confirmLabel="Start fresh"
          message={<p>A new, empty local store is made. The old files are moved aside, not deleted.</p>}
          onAnswer={(yes) => {
            setConfirming(false);
            if (!yes) return;
            api.resetSecureStorage().then(onReset, (error) => setResult(describeError(error)));
          }} />
      ) : null}
    </main>
  );
}
