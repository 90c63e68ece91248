// The web view layer's message channel: `window.ipc.postMessage(text)` hands
// one text to the host's `ipc` message handler. The handler and its method are
// taken now, before any page script can replace them.
(function () {
  const handler = window.webkit.messageHandlers.ipc;
  const post = handler.postMessage;
  const apply = Reflect.apply;
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: (message) => apply(post, handler, [message]),
    }),
  });
})();
