// Separators of the host's file paths.
Object.defineProperty(window.__DESKHOST_INTERNALS__.plugins, 'path', {
  value: { sep: '/', delimiter: ':' },
});
