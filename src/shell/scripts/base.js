// The bridge object and the flag that tells a page it runs inside the shell.
Object.defineProperty(window, 'isDeskhost', { value: true });
if (!window.__DESKHOST_INTERNALS__) {
  Object.defineProperty(window, '__DESKHOST_INTERNALS__', { value: { plugins: {} } });
}
