// The page half of the host bridge. The host runs this in the main frame only, at document start, and appends
// the call that hands it the per-launch token: `(function bootstrap(token) { ... })("<hex>")`.
//
// window.__nookpaneBridge:
//   token                       the per-launch token every command request carries
//   invoke(key, args, opts)     POSTs one command; resolves to the JSON reply, or an ArrayBuffer for byte replies;
//                               rejects with the host's error text. opts.payload (ArrayBuffer or typed array)
//                               sends raw bytes, the JSON args then travel in the Nookpane-Args header.
//   createChannel(onMessage)    registers a channel handler; returns its id (sent as "__CHANNEL__:<id>")
//   removeChannel(id)
//   listen(name, handler)       registers an event handler; returns a function that removes it
//   channel(id, message)        called by the host: one channel message, in order
//   event(name, payload)        called by the host: one event to every listener of `name`
//   closeRequested()            called by the host when the window is asked to close; true when a listener of
//                               "nookpane://window-close-requested" took the request (the page then decides)
(function bootstrap(token) {
  "use strict";
  if (window.__nookpaneBridge) return;
  const channels = new Map();
  const listeners = new Map();
  let nextChannel = 1;

  async function invoke(key, args, opts) {
    const headers = { "Nookpane-Token": token };
    let body;
    const payload = opts && opts.payload;
    if (payload !== undefined && payload !== null) {
      body = payload;
      headers["Content-Type"] = "application/octet-stream";
      headers["Nookpane-Args"] = encodeURIComponent(JSON.stringify(args === undefined ? {} : args));
    } else {
      body = JSON.stringify(args === undefined ? {} : args);
      headers["Content-Type"] = "application/json";
    }
    const response = await fetch("nookpane://localhost/__ipc/" + encodeURIComponent(key), {
      method: "POST",
      headers,
      body,
    });
    if (!response.ok) throw await response.text();
    const type = response.headers.get("Content-Type") || "";
    if (type.startsWith("application/octet-stream")) return await response.arrayBuffer();
    return await response.json();
  }

  function dispatch(name, payload) {
    const set = listeners.get(name);
    if (!set || set.size === 0) return false;
    for (const handler of [...set]) {
      try {
        handler({ event: name, payload });
      } catch (error) {
        console.error("[nookpane] event handler failed (" + name + ")", error);
      }
    }
    return true;
  }

  Object.defineProperty(window, "__nookpaneBridge", {
    value: Object.freeze({
      token,
      invoke,
      createChannel(onMessage) {
        const id = nextChannel++;
        channels.set(id, onMessage);
        return id;
      },
      removeChannel(id) {
        channels.delete(id);
      },
      listen(name, handler) {
        if (!listeners.has(name)) listeners.set(name, new Set());
        listeners.get(name).add(handler);
        return () => listeners.get(name)?.delete(handler);
      },
      channel(id, message) {
        const handler = channels.get(id);
        if (handler) handler(message);
      },
      event(name, payload) {
        dispatch(name, payload);
      },
      closeRequested() {
        return dispatch("nookpane://window-close-requested", null);
      },
    }),
    configurable: false,
    enumerable: false,
    writable: false,
  });
})
