// Gives the page's paste event the image the user pasted, which the web
// view's own event lacks (see the shell's paste.cpp). It runs in the shell's
// own script world of the main frame: the page can neither call it nor read
// what it holds, and its listener, added on the window in the capture phase
// before any page script runs, sees the paste first.
(() => {
  // How long an image waits for the paste it was read for, at most.
  const kExpiryMs = 10000;
  const modifierKeys = new Set(['Control', 'Shift', 'Alt', 'Meta', 'AltGraph', 'OS']);
  let armed = null;  // { file, byKey, timer }

  const disarm = () => {
    if (armed) clearTimeout(armed.timer);
    armed = null;
  };

  // The shell calls this just before the web view pastes. `byKey`: the paste
  // key follows; otherwise the Edit menu's paste, which velmarPasteOver ends.
  globalThis.velmarArmPaste = (type, base64, byKey) => {
    disarm();
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    const name = type === 'image/png' ? 'image.png' : 'image.jpg';
    armed = { file: new File([bytes], name, { type }), byKey, timer: setTimeout(disarm, kExpiryMs) };
  };
  globalThis.velmarPasteOver = disarm;

  // The paste key's own keydown comes before its paste, in the same task: a
  // key the page cancelled pastes nothing, and the image goes with the task.
  window.addEventListener('keydown', (event) => {
    if (armed && armed.byKey && event.isTrusted && !modifierKeys.has(event.key)) {
      setTimeout(disarm, 0);
    }
  }, true);
  window.addEventListener('mousedown', (event) => {
    if (event.isTrusted) disarm();
  }, true);

  window.addEventListener('paste', (event) => {
    if (!armed || !event.isTrusted) return;
    const { file } = armed;
    disarm();
    // The web view gave the page something of its own: leave it be.
    if (event.clipboardData && event.clipboardData.types.length > 0) return;
    event.stopImmediatePropagation();
    const transfer = new DataTransfer();
    transfer.items.add(file);
    const paste = new ClipboardEvent('paste', {
      bubbles: true, cancelable: true, composed: true, clipboardData: transfer,
    });
    event.composedPath()[0].dispatchEvent(paste);
    // The web view inserts the image (into a contenteditable) as its event's
    // default action, unless the page cancelled the event it got.
    if (paste.defaultPrevented) event.preventDefault();
  }, true);
})();
