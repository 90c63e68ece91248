// The application pattern the host runs in.
(function () {
  function deepFreeze(object) {
    for (const value of Object.values(object)) {
      if (value !== null && typeof value === 'object') deepFreeze(value);
    }
    return Object.freeze(object);
  }
  Object.defineProperty(window.__DESKHOST_INTERNALS__, '__DESKHOST_PATTERN__', {
    value: deepFreeze({ pattern: 'brownfield' }),
  });
})();
