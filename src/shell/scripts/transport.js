// The invoke transport: `postMessage` sends one invoke message to the host
// over the `ipc` scheme, or over the message channel once the scheme has
// failed in this page.
//
// The invoke key lives only in this closure. Everything that later touches
// it is taken before any page script runs, and no object that holds it
// inherits from a prototype a page could hook.
(function () {
  const invokeKey = __INVOKE_KEY__;
  const osName = __OS_NAME__;
  const fetchChannelDataCommand = 'plugin:__DESKHOST_CHANNEL__|fetch';

  const internals = window.__DESKHOST_INTERNALS__;
  const channel = window.ipc;
  const send = window.fetch.bind(window);
  const HeadersCtor = window.Headers;
  const stringify = JSON.stringify;
  const createBare = Object.create;

  // Both hosts this shell is built for answer custom schemes from the page;
  // channel data is always tried over the scheme, which carries bytes as they are.
  const schemeUsable = osName === 'linux' || osName === 'macos';
  let schemeFailed = false;

  function toIpcValue(key, value) {
    if (value instanceof Map) return Object.fromEntries(value.entries());
    if (value instanceof Uint8Array) return Array.from(value);
    if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
    if (value !== null && typeof value === 'object' && '__DESKHOST_TO_IPC_KEY__' in value) {
      return value.__DESKHOST_TO_IPC_KEY__();
    }
    return value;
  }

  function encode(payload) {
    if (payload instanceof ArrayBuffer || ArrayBuffer.isView(payload) || Array.isArray(payload)) {
      return { contentType: 'application/octet-stream', data: payload };
    }
    return { contentType: 'application/json', data: stringify(payload, toIpcValue) };
  }

  const ownHeaders = ['content-type', 'deskhost-callback', 'deskhost-error', 'deskhost-invoke-key'];

  function requestHeaders(options, contentType, callback, error) {
    const headers = createBare(null);
    if (options && options.headers) {
      new HeadersCtor(options.headers).forEach((value, name) => {
        if (!ownHeaders.includes(name)) headers[name] = value;
      });
    }
    headers['Content-Type'] = contentType;
    headers['Deskhost-Callback'] = String(callback);
    headers['Deskhost-Error'] = String(error);
    headers['Deskhost-Invoke-Key'] = invokeKey;
    return headers;
  }

  function readBody(headers, response) {
    const header = headers.get('Content-Type') || '';
    const comma = header.indexOf(',');
    const contentType = comma < 0 ? header : header.slice(0, comma);
    if (contentType === 'application/json') return response.json();
    if (contentType === 'text/plain') return response.text();
    return response.arrayBuffer();
  }

  function postMessage(message) {
    const { cmd, callback, error, payload, options } = message;
    if (!schemeFailed && (schemeUsable || cmd === fetchChannelDataCommand)) {
      const { contentType, data } = encode(payload);
      const init = createBare(null);
      init.method = 'POST';
      init.body = data;
      init.headers = requestHeaders(options, contentType, callback, error);
      // A failure of the request or of reading the reply switches this page to
      // the message channel; a failure inside the page's own callback does not.
      const fallBack = (failure) => {
        console.warn('The ipc scheme failed; using the message channel from now on.', failure);
        schemeFailed = true;
        try {
          postMessage(message);
        } catch (e) {
          // The channel can refuse what the scheme took (a BigInt in an array).
          internals.runCallback(error, e);
        }
      };
      send(internals.convertFileSrc(cmd, 'ipc'), init).then((response) => {
        const headers = response.headers;
        const id = headers.get('Deskhost-Response') === 'ok' ? callback : error;
        readBody(headers, response).then((reply) => internals.runCallback(id, reply), fallBack);
      }, fallBack);
      return;
    }
    // The key is spliced in as text so that no object ever holds it.
    const rest = stringify(
      {
        cmd,
        callback,
        error,
        options: { ...options, customProtocolIpcBlocked: schemeFailed },
        payload,
      },
      toIpcValue,
    );
    channel.postMessage(
      '{"__DESKHOST_INVOKE_KEY__":' + stringify(invokeKey) + ',' + rest.slice(1),
    );
  }

  Object.defineProperty(internals, 'postMessage', { value: postMessage });
})();
