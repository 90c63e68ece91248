// Tells the shell which frame handles each trusted user input. It runs in a
// script world of its own, in every frame: page scripts cannot see its message
// handler, and its listeners, added before any of theirs on the window in the
// capture phase, run first and cannot be stopped. Message: "<kind> <1 when the
// top frame, else 0> <the document's origin>".
(() => {
  const handler = window.webkit.messageHandlers.velmarFrameInput;
  const post = (kind) =>
    handler.postMessage(`${kind} ${window === window.top ? 1 : 0} ${self.origin}`);
  const inputs = [
    'pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click', 'auxclick', 'dblclick',
    'contextmenu', 'keydown', 'keypress', 'keyup', 'touchstart', 'touchend',
  ];
  for (const type of inputs) {
    window.addEventListener(type, (event) => {
      if (!event.isTrusted) return;
      post('began');
      // A handler's `location = …` is carried out one turn after the event:
      // the second turn comes after it.
      setTimeout(() => setTimeout(() => post('ended'), 0), 0);
    }, true);
  }
  // Focus moves without input of the frame's own: a frame that loses it learns
  // that the user acts elsewhere, so it is noted but opens nothing.
  for (const type of ['focus', 'blur']) {
    window.addEventListener(type, (event) => {
      if (event.isTrusted) post('focused');
    }, true);
  }
})();
