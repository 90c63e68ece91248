// The event family's page side: a page removes its own listener callbacks,
// the host never does.
Object.defineProperty(window, '__DESKHOST_EVENT_PLUGIN_INTERNALS__', {
  value: {
    unregisterListener(event, id) {
      const registry = window.__internal_unstable_listeners_object_id__;
      const listeners = registry && registry[event];
      const entry = listeners && listeners[id];
      if (entry) window.__DESKHOST_INTERNALS__.unregisterCallback(entry.handlerId);
    },
  },
});
