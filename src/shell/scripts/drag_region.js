// Drag regions: a press on an element marked with data-deskhost-drag-region
// moves the window, a double click toggles maximize. The press is cancelled
// and stopped, so the page's bubbling listeners on the document never see it.
const osName = __OS_NAME__;
const internals = window.__DESKHOST_INTERNALS__;
// Taken now, before a page script could replace them.
const HTMLElementType = window.HTMLElement;
const getAttribute = Element.prototype.getAttribute;

const ATTRIBUTE = 'data-deskhost-drag-region';
const CLICKABLE_TAGS = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY']);
const CLICKABLE_ROLES = new Set([
  'button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option',
]);

function isClickable(element) {
  if (CLICKABLE_TAGS.has(element.tagName)) return true;
  const editable = getAttribute.call(element, 'contenteditable');
  if (editable !== null && editable !== 'false') return true;
  const tabindex = getAttribute.call(element, 'tabindex');
  if (tabindex !== null && tabindex !== '-1') return true;
  return CLICKABLE_ROLES.has(getAttribute.call(element, 'role'));
}

// Walks the composed path outwards from the target; the first element with
// something to say decides.
function inDragRegion(event) {
  const path = event.composedPath();
  for (let i = 0; i < path.length; i++) {
    const element = path[i];
    if (!(element instanceof HTMLElementType)) continue;
    const value = getAttribute.call(element, ATTRIBUTE);
    if (value === null) {
      if (isClickable(element)) return false;
      continue;
    }
    if (value === 'false') return false;
    if (value === 'deep') return true;
    // A plain region counts only for presses directly on it.
    if (value === '' || value === 'true') return i === 0;
  }
  return false;
}

// macOS maximizes on the second release, and only when the mouse stayed put.
let pressX = 0;
let pressY = 0;

document.addEventListener('mousedown', (event) => {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
  if (!inDragRegion(event)) return;
  if (osName === 'macos' && event.detail === 2) {
    pressX = event.clientX;
    pressY = event.clientY;
    return;
  }
  event.preventDefault();
  event.stopImmediatePropagation();
  internals.invoke(
    event.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging',
  );
});

if (osName === 'macos') {
  document.addEventListener('mouseup', (event) => {
    if (event.button !== 0 || event.detail !== 2) return;
    if (event.clientX !== pressX || event.clientY !== pressY) return;
    if (inDragRegion(event)) internals.invoke('plugin:window|internal_toggle_maximize');
  });
}
