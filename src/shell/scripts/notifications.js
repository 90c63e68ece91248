// Notifications of an origin that may notify, placed in every frame.
(() => {
  const Original = window.Notification;
  if (typeof Original !== 'function') return;

  // WebKitGTK answers Notification.requestPermission() with "denied" unless it
  // runs inside a user gesture, even where the permission is already granted.
  // An origin that holds the permission gets "granted" at once, as in any
  // browser; every other origin still goes through WebKit (and is refused).
  const request = Original.requestPermission;
  if (typeof request === 'function') {
    Object.defineProperty(Original, 'requestPermission', {
      value: function requestPermission(callback) {
        if (Original.permission !== 'granted') {
          return request.apply(Original, arguments);
        }
        if (typeof callback === 'function') queueMicrotask(() => callback('granted'));
        return Promise.resolve('granted');
      },
      writable: true,
      configurable: true,
    });
  }

  // The host receives a notification's texts as C strings, which end at the
  // first NUL; SUBSTITUTE stands in for it and the host replaces it as it
  // replaces every control character. A page that reaches the original
  // constructor only cuts its own text.
  const carried = (text) => `${text}`.replace(/\0/g, '\x1a');
  class Notification extends Original {
    constructor(title, options) {
      if (arguments.length === 0) return super();  // WebKit's own TypeError
      let carriedOptions = options;
      if (options !== null && typeof options === 'object' && options.body !== undefined) {
        // Everything else is read from the page's own object, as WebKit would.
        carriedOptions = Object.create(options, {body: {value: carried(options.body)}});
      }
      super(carried(title), carriedOptions);
    }
  }
  Object.defineProperty(window, 'Notification', {
    value: Notification,
    writable: true,
    configurable: true,
  });
})();
