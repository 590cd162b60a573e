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
  try {
    const state = await bridge.invoke('get_secure_storage_status', {});
    store.textContent = String(state);
    document.body.dataset.store = ['bootstrap', 'secured', 'unavailable'].includes(state) ? state : 'failed';
  } catch (error) {
    store.textContent = describe(error);
    document.body.dataset.store = 'failed';
  }
})();
