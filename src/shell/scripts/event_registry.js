// The page's side of event delivery: the host evaluates a call of this
// function with the event record and the ids of the selected listeners. The
// registry it reads is created by the first listen.
Object.defineProperty(window, '__internal_unstable_listeners_function_id__', {
  value: function deliver(record, ids) {
    const registry = window.__internal_unstable_listeners_object_id__;
    const listeners = registry && registry[record.event];
    if (!listeners) return;
    for (const id of ids) {
      const entry = listeners[id];
      if (!entry) continue;  // unlistened, or registered by an earlier document
      record.id = id;
      window.__DESKHOST_INTERNALS__.runCallback(entry.handlerId, record);
    }
  },
});
