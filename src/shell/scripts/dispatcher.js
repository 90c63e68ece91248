// The dispatcher: in the "brownfield" pattern a message goes to the
// transport unchanged.
(function () {
  const internals = window.__DESKHOST_INTERNALS__;
  Object.defineProperty(internals, 'ipc', {
    value: Object.freeze(function ipc(message) {
      internals.postMessage(message);
    }),
  });
})();
