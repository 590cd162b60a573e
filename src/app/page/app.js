'use strict';

// Shows the window once the first view is ready, then asks the backend for the local store's
// state (answered once the store has opened) and shows it.
(async () => {
  const bridge = window.__ONDREL__;
  const status = document.getElementById('bridge');
  const lastEvent = document.getElementById('last-event');
  const store = document.getElementById('store');
  const describe = (error) =>
    typeof error === 'string' ? error : (error && (error.message || error.code)) || 'failed';
  if (!bridge) {
    status.textContent = 'unavailable';
    document.body.dataset.bridge = 'unavailable';
    return;
  }
  for (const name of ['request-application-quit', 'native-menu-command', 'open-request']) {
    bridge.listen(name, ({ event, payload }) => {
      lastEvent.textContent = payload === null ? event : `${event}: ${JSON.stringify(payload)}`;
      document.body.dataset.lastEvent = event;
    });
  }
  // Closing the shown window asks here first; quitting goes through the backend's own command.
  const prompt = document.getElementById('quit-prompt');
  bridge.listen('request-application-quit', () => {
    prompt.hidden = false;
  });
  document.getElementById('stay').addEventListener('click', () => {
    prompt.hidden = true;
  });
  document.getElementById('quit').addEventListener('click', async () => {
    try {
      await bridge.invoke('close_application', {});
    } catch (error) {
      lastEvent.textContent = describe(error);
      prompt.hidden = true;
    }
  });
  try {
    await bridge.invoke('reveal_main_window', {});
    status.textContent = 'connected';
    document.body.dataset.bridge = 'connected';
  } catch (error) {
    status.textContent = describe(error);
    document.body.dataset.bridge = 'failed';
  }

  // The store's state as the store itself answers it: where the key lives says nothing about
  // whether the store opened, so a store command is asked as well. A store that cannot be read
  // gets the recovery view; one that cannot be reached at all only its reason.
  async function showStore() {
    let keyState;
    try {
      keyState = String(await bridge.invoke('get_secure_storage_status', {}));
    } catch (error) {
      keyState = 'failed';
    }
    try {
      await bridge.invoke('load_settings', {});
      setStore(['bootstrap', 'secured'].includes(keyState) ? keyState : 'failed', keyState);
    } catch (error) {
      const damaged = ['database_corrupt', 'database_key_invalid', 'database_key_missing'].includes(error && error.code);
      setStore(damaged ? 'damaged' : 'unavailable', `${damaged ? 'damaged' : 'unavailable'}: ${describe(error)}`);
      document.getElementById('recovery').hidden = !damaged;
    }
  }

  function setStore(state, text) {
    store.textContent = text;
    document.body.dataset.store = state;
  }

  // Starting fresh sets the unreadable files aside (nothing is deleted) and opens a new store.
  const recoveryText = document.getElementById('recovery-text');
  document.getElementById('start-fresh').addEventListener('click', async () => {
    try {
      await bridge.invoke('reset_secure_storage', {});
      document.getElementById('recovery').hidden = true;
      await showStore();
    } catch (error) {
      recoveryText.textContent = describe(error);
    }
  });
  await showStore();
})();
