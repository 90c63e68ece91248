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
      if (typeof callback === 'function') return callback(data);
    });
    return id;
  });
  define('unregisterCallback', function unregisterCallback(id) {
    callbacks.delete(id);
  });
  // The registry is the page's to change, so an entry is called only when it
  // is a function.
  define('runCallback', function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (typeof callback === 'function') return callback(data);
    console.warn(
      `No callback with id ${id}: this can happen when the page was reloaded ` +
        'while the host was still running an asynchronous operation.',
    );
  });

  // Sending can throw before anything leaves the page (headers the fetch
  // refuses, a command name with a lone surrogate): that invoke then fails.
  function send(message, fail) {
    try {
      internals.ipc(message);
    } catch (e) {
      fail(e);
    }
  }

  // Calls made before the dispatcher exists wait here; polled every 50 ms.
  const queue = [];
  let polling = false;
  function dispatch(message, fail) {
    if (internals.ipc) {
      send(message, fail);
      return;
    }
    queue.push([message, fail]);
    if (polling) return;
    polling = true;
    const timer = setInterval(() => {
      if (!internals.ipc) return;
      clearInterval(timer);
      for (const [queued, queuedFail] of queue.splice(0)) send(queued, queuedFail);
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
      dispatch({ cmd, callback, error, payload, options }, (failure) => {
        callbacks.delete(callback);
        callbacks.delete(error);
        reject(failure);
      });
    });
  });

  define('convertFileSrc', function convertFileSrc(filePath, protocol = 'asset') {
    return `${protocol}://localhost/${encodeURIComponent(filePath)}`;
  });
})();
