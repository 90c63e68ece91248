// Callbacks, `invoke` and `convertFileSrc` of the bridge object.
(function () {
  const internals = window.__DESKHOST_INTERNALS__;
  const define = (name, value) => Object.defineProperty(internals, name, { value });

  // Ids are random so a page cannot guess the callbacks of another caller;
  // collisions are not checked. The source is taken before page scripts run.
  const callbacks = new Map();
  const random = window.crypto.getRandomValues.bind(window.crypto);
  const idBuffer = new Uint32Array(1);
  const newCallbackId = () => random(idBuffer)[0];
  const idPair = new Uint32Array(2);

  define('callbacks', callbacks);
  define('transformCallback', function transformCallback(callback, once = false) {
    const id = newCallbackId();
    callbacks.set(id, (data) => {
      if (once) callbacks.delete(id);
      return callback && callback(data);
    });
    return id;
  });
  define('unregisterCallback', function unregisterCallback(id) {
    callbacks.delete(id);
  });
  define('runCallback', function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) return callback(data);
    console.warn(
      `No callback with id ${id}: this can happen when the page was reloaded ` +
        'while the host was still running an asynchronous operation.',
    );
  });

  // Calls made before the dispatcher exists wait here; polled every 50 ms.
  const queue = [];
  let polling = false;
  function dispatch(message) {
    if (internals.ipc) {
      internals.ipc(message);
      return;
    }
    queue.push(message);
    if (polling) return;
    polling = true;
    const timer = setInterval(() => {
      if (!internals.ipc) return;
      clearInterval(timer);
      for (const queued of queue.splice(0)) internals.ipc(queued);
    }, 50);
  }

  // The two callbacks are registered directly: each runs once and removes
  // the other, as two once-only transformCallback registrations would.
  define('invoke', function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      random(idPair);  // one draw for both ids
      const callback = idPair[0];
      const error = idPair[1];
      callbacks.set(callback, (data) => {
        callbacks.delete(callback);
        resolve(data);
        callbacks.delete(error);
      });
      callbacks.set(error, (data) => {
        callbacks.delete(error);
        reject(data);
        callbacks.delete(callback);
      });
      dispatch({ cmd, callback, error, payload, options });
    });
  });

  define('convertFileSrc', function convertFileSrc(filePath, protocol = 'asset') {
    return `${protocol}://localhost/${encodeURIComponent(filePath)}`;
  });
})();
