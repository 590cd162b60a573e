#pragma once
// The page side of the command bridge, injected into every page before its own scripts. It is a
// user script of the web view, so the page's content security policy does not apply to it.

namespace ondrel::platform::gtk {

// window.__ONDREL__.invoke(command, args) answers a promise: resolved with the command's JSON
// value, rejected with its error value as sent (a string or an error object).
// window.__ONDREL__.listen(event, callback) subscribes to an event and answers the unsubscribe.
inline constexpr const char* bridge_script = R"js((function () {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.ondrel;
  if (!channel) return;
  const listeners = new Map();
  const invoke = (command, args) =>
    channel.postMessage(JSON.stringify({ cmd: String(command), args: args === undefined ? {} : args }))
      .then((text) => {
        const answer = JSON.parse(text);
        if (Object.prototype.hasOwnProperty.call(answer, 'ok')) return answer.ok;
        throw answer.err;
      });
  const listen = (event, callback) => {
    let set = listeners.get(event);
    if (!set) {
      set = new Set();
      listeners.set(event, set);
    }
    set.add(callback);
    return () => set.delete(callback);
  };
  const deliver = (event, payload) => {
    const set = listeners.get(event);
    if (!set) return;
    for (const callback of Array.from(set)) {
      try {
        callback({ event, payload });
      } catch (error) {
        console.error(error);
      }
    }
  };
  Object.defineProperty(window, '__ONDREL__', { value: Object.freeze({ invoke, listen }) });
  Object.defineProperty(window, '__ONDREL_DELIVER__', { value: deliver });
})();)js";

}  // namespace ondrel::platform::gtk
