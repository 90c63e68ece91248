// Printing goes through the shell, which decides whether it may happen.
window.print = function print() {
  return window.__DESKHOST_INTERNALS__.invoke('plugin:webview|print');
};
