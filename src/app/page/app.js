'use strict';

// Shows the window once the first view is ready and reports whether the backend answered.
(async () => {
  const bridge = window.__ONDREL__;
  const status = document.getElementById('bridge');
  const lastEvent = document.getElementById('last-event');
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
  try {
    await bridge.invoke('reveal_main_window', {});
    status.textContent = 'connected';
    document.body.dataset.bridge = 'connected';
  } catch (error) {
    status.textContent = typeof error === 'string' ? error : (error && error.message) || 'failed';
    document.body.dataset.bridge = 'failed';
  }
})();
