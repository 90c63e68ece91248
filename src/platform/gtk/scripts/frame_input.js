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
  // One report for the events one input dispatches at once (a release's
  // pointerup, mouseup and click; a key's keydown and keypress): each report
  // is a message the shell's main thread handles before it shows the frame
  // that answers the input, and three of them cost a click a millisecond and
  // more. The events of one input share its time stamp, belong to one group
  // below, are each dispatched once, and come within one task; an event that
  // breaks any of these reports on its own, as every event used to.
  const groups = {
    pointerdown: 'press', mousedown: 'press', pointerup: 'release', mouseup: 'release',
    click: 'release', auxclick: 'release', dblclick: 'release', contextmenu: 'menu',
    keydown: 'key', keypress: 'key', keyup: 'keyup', touchstart: 'touch', touchend: 'touchend',
  };
  let current = null;  // {stamp, group, types} of the input being reported
  for (const type of inputs) {
    window.addEventListener(type, (event) => {
      if (!event.isTrusted) return;
      if (current && current.stamp === event.timeStamp && current.group === groups[type] &&
          !current.types.has(type)) {
        current.types.add(type);
        return;
      }
      const input = {stamp: event.timeStamp, group: groups[type], types: new Set([type])};
      current = input;
      post('began');
      // A handler's `location = …` is carried out one turn after the event:
      // the second turn comes after it. After the first turn a later event
      // is another input's.
      setTimeout(() => {
        if (current === input) current = null;
        setTimeout(() => post('ended'), 0);
      }, 0);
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
