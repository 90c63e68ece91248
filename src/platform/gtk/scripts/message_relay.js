// Carries the main frame's posts to the message channel. It runs in a script
// world of its own, in the main frame only: no sub-frame can reach the
// channel, and the address sent along is the posting frame's own. The page
// posts by dispatching an event `velmar-message:<channel>` on its document
// whose detail is the value. The listener, added on the window in the capture
// phase before any page script runs, takes the event first and stops it, so
// no listener of the page sees what was posted.
(() => {
  const channel = __CHANNEL__;
  window.addEventListener('velmar-message:' + channel, (event) => {
    event.stopImmediatePropagation();
    // Looked up per post: the handler is withdrawn while the shell shows a page of its own.
    const handlers = window.webkit && window.webkit.messageHandlers;
    const handler = handlers && handlers[channel];
    if (handler) handler.postMessage([location.href, event.detail]);
  }, true);
})();
