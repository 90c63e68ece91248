// Evaluated in the listening page for each listen: records the listener's
// callback under its id in the page's registry.
(function (event, id, entry) {
  const name = '__internal_unstable_listeners_object_id__';
  if (window[name] === undefined) {
    Object.defineProperty(window, name, { value: Object.create(null) });
  }
  const registry = window[name];
  if (registry[event] === undefined) {
    Object.defineProperty(registry, event, { value: Object.create(null) });
  }
  Object.defineProperty(registry[event], id, { value: entry, configurable: true });
})(__EVENT_NAME__, __LISTENER_ID__, { target: __TARGET__, handlerId: __HANDLER_ID__ });
