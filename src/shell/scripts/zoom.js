// Keyboard and wheel zoom, for web views that ask for it. The factor lives
// here only: it restarts at 1 with every document.
const osName = __OS_NAME__;
const internals = window.__DESKHOST_INTERNALS__;
const MIN_ZOOM = 0.2;
const MAX_ZOOM = 10;
const STEP = 0.2;
let zoom = 1;

function apply() {
  zoom = Math.min(Math.max(zoom, MIN_ZOOM), MAX_ZOOM);
  internals.invoke('plugin:webview|set_webview_zoom', { value: zoom });
}

window.addEventListener('keydown', (event) => {
  if (!(osName === 'macos' ? event.metaKey : event.ctrlKey)) return;
  if (event.key === '-') {
    zoom -= STEP;
  } else if (event.key === '=' || event.key === '+') {
    zoom += STEP;
  } else if (event.key === '0') {
    zoom = 1;
  } else {
    return;
  }
  apply();
});

window.addEventListener(
  'mousewheel',
  (event) => {
    if (!event.ctrlKey) return;
    event.preventDefault();
    zoom += event.deltaY < 0 ? STEP : -STEP;
    apply();
  },
  { passive: false },
);
