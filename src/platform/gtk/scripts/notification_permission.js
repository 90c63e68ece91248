// WebKitGTK answers Notification.requestPermission() with "denied" unless it
// runs inside a user gesture, even where the permission is already granted.
// An origin that holds the permission gets "granted" at once, as in any
// browser; every other origin still goes through WebKit (and is refused).
(() => {
  const Notification = window.Notification;
  if (typeof Notification !== 'function') return;
  const request = Notification.requestPermission;
  if (typeof request !== 'function') return;
  Object.defineProperty(Notification, 'requestPermission', {
    value: function requestPermission(callback) {
      if (Notification.permission !== 'granted') {
        return request.apply(Notification, arguments);
      }
      if (typeof callback === 'function') queueMicrotask(() => callback('granted'));
      return Promise.resolve('granted');
    },
    writable: true,
    configurable: true,
  });
})();
