// Evaluated in a page for each delivery of an event.
(function (record, ids) {
  const deliver = window.__internal_unstable_listeners_function_id__;
  if (typeof deliver === 'function') deliver(record, ids);
})({ event: __EVENT_NAME__, payload: __PAYLOAD__ }, __LISTENER_IDS__);
