// Labels of the window and the web view that show this page; the host
// writes them in as JSON strings.
Object.defineProperty(window.__DESKHOST_INTERNALS__, 'metadata', {
  value: {
    currentWindow: { label: __WINDOW_LABEL__ },
    currentWebview: { label: __WEBVIEW_LABEL__ },
  },
});
