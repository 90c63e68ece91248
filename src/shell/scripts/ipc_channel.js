// The web view layer's message channel: `window.ipc.postMessage(text)` hands
// one text to the host's `ipc` message channel. What it uses is taken now,
// before any page script can replace it. The web view layer delivers only the
// main frame's posts, and takes each one before any listener of the page.
(function () {
  const target = document;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const Message = CustomEvent;
  const apply = Reflect.apply;
  // The event's options have no prototype: a getter a page put on
  // Object.prototype must not be asked for them, and see the message.
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: (message) => {
        const event = new Message('velmar-message:ipc', { __proto__: null, detail: message });
        apply(dispatch, target, [event]);
      },
    }),
  });
})();
