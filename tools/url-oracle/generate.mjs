#!/usr/bin/env node
// Writes the URL parser's case table from a reference parser: the JavaScript
// runtime's built-in URL class, which follows the WHATWG URL Standard.
//
//   node tools/url-oracle/generate.mjs [output.json]
//
// Default output: tests/unit/base/url_cases.json. Each row holds the input,
// the base (when any) and either "failure": true or the parsed components.
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const output = process.argv[2] ?? join(here, '../../tests/unit/base/url_cases.json');

// [input] or [input, base]
const cases = [
  // The shell's own addresses.
  ['https://app.velmar.kr/'],
  ['deskhost://localhost'],
  ['deskhost://localhost/'],
  ['deskhost://localhost/index.html'],
  ['deskhost://localhost/a%20b/'],
  ['ipc://localhost/plugin%3Awindow%7Cset_title'],
  ['ipc://localhost/plugin:window|set_title'],
  ['ipc://localhost/plugin%3A__DESKHOST_CHANNEL__%7Cfetch'],

  // Schemes and case.
  ['HTTPS://App.Velmar.KR/Path'],
  ['HtTp://EXAMPLE.com'],
  ['Deskhost://LocalHost/Index.HTML'],
  ['web+demo://Host/x'],
  ['a1+-.b://x/'],
  ['1http://x/'],
  ['://x/'],
  ['http:example.com/'],
  ['http:/example.com/'],
  ['https:\\\\example.com\\a\\b'],
  ['http:///example.com/'],

  // Default ports and port forms.
  ['http://example.com:80/'],
  ['https://example.com:443/'],
  ['https://example.com:80/'],
  ['http://example.com:443/'],
  ['ws://example.com:80/'],
  ['wss://example.com:443/'],
  ['ftp://example.com:21/'],
  ['ftp://example.com:22/'],
  ['http://example.com:0080/'],
  ['http://example.com:/'],
  ['http://example.com:65535/'],
  ['http://example.com:65536/'],
  ['http://example.com:99999999999999999999/'],
  ['http://example.com:8a/'],
  ['http://example.com:-1/'],
  ['deskhost://localhost:80/'],
  ['custom://host:0/'],
  ['http://127.0.0.1:8766/index.html'],

  // Userinfo.
  ['https://user:pass@example.com/'],
  ['https://user@example.com/'],
  ['https://:pass@example.com/'],
  ['https://us er:p@ss@example.com/'],
  ['https://@example.com/'],
  ['https://user:@example.com/'],
  ['https://a:b@/'],

  // Hosts: special and opaque.
  ['http://ExAmPlE.CoM./'],
  ['http://exa mple.com/'],
  ['http://exa%20mple.com/'],
  ['http://exa%41mple.com/'],
  ['http://ex<ample.com/'],
  ['http://ex%ample.com/'],
  ['http://a..b/'],
  ['http://%30/'],
  ['http:///'],
  ['http://'],
  ['custom://Ex%41mple/'],
  ['custom://ex ample/'],
  ['custom://ex%ample/'],
  ['custom://host^/'],
  ['custom:///path'],
  ['custom://'],
  ['http://bücher.de/'],
  ['http://BÜCHER.de/'],
  ['http://xn--bcher-kva.de/'],
  ['http://xn--a.de/'],
  ['http://faß.de/'],
  ['http://\u3002example.com/'],
  ['http://example\uFF0Ecom/'],
  ['http://ex\u00ADample.com/'],
  ['http://\u00AD/'],
  ['http://%F0%9F%98%80.com/'],
  ['http://%ff.com/'],

  // IPv4 forms.
  ['http://192.168.0.1/'],
  ['http://0x7f.1/'],
  ['http://0x7F000001/'],
  ['http://2130706433/'],
  ['http://017700000001/'],
  ['http://127.1/'],
  ['http://127.0.1/'],
  ['http://127.0.0.1./'],
  ['http://0x/'],
  ['http://0x.0x.0/'],
  ['http://09.1.1.1/'],
  ['http://256.0.0.1/'],
  ['http://1.2.3.256/'],
  ['http://1.2.65536/'],
  ['http://4294967295/'],
  ['http://4294967296/'],
  ['http://1.2.3.4.5/'],
  ['http://1.2.3.4.5.example/'],
  ['http://example.1/'],
  ['http://foo.09/'],
  ['http://foo.0x4/'],
  ['http://1.2.3.09a/'],
  ['custom://1.2.3.4/'],
  ['custom://0x7f.1/'],
  ['http://0177.0.0.1/'],
  ['http://0x100.0/'],
  ['http://1.0x1000000/'],
  ['http://1.2.3.4.'],
  ['http://1.2.3.4../'],
  ['http://.1.2.3/'],

  // IPv6.
  ['http://[::1]/'],
  ['http://[::1]:80/'],
  ['http://[::1]:8080/'],
  ['http://[0:0:0:0:0:0:0:1]/'],
  ['http://[2001:DB8::1]/'],
  ['http://[2001:db8:0:0:1:0:0:1]/'],
  ['http://[2001:db8::1:0:0:1]/'],
  ['http://[1:0:0:2::3:0]/'],
  ['http://[::]/'],
  ['http://[::ffff:192.168.0.1]/'],
  ['http://[::127.0.0.1]/'],
  ['http://[1:2:3:4:5:6:7:8]/'],
  ['http://[1:2:3:4:5:6:7:8:9]/'],
  ['http://[1::2::3]/'],
  ['http://[:1]/'],
  ['http://[1:]/'],
  ['http://[::1/'],
  ['http://[::1]x/'],
  ['http://[g::1]/'],
  ['http://[::1.2.3]/'],
  ['http://[::1.2.3.4.5]/'],
  ['http://[::01.2.3.4]/'],
  ['http://[::256.2.3.4]/'],
  ['http://[12345::1]/'],
  ['custom://[::1]/'],
  ['custom://[::1]:99/'],
  ['http://user@[::1]:8080/'],
  ['http://[::1]:/'],
  ['http://[0:0::0:0:8]/'],
  ['http://[1:0::]/'],
  ['custom://ñ.test/'],
  ['custom://ÑA%zz/'],

  // Paths: dot segments and percent-encoding.
  ['https://example.com/a/./b/../c'],
  ['https://example.com/a/b/..'],
  ['https://example.com/a/b/.'],
  ['https://example.com/..'],
  ['https://example.com/../../x'],
  ['https://example.com/a/%2e/b/%2E%2e/c'],
  ['https://example.com/a/.%2E/b'],
  ['https://example.com/a/..b/c'],
  ['https://example.com/a//b'],
  ['https://example.com'],
  ['https://example.com?q'],
  ['https://example.com#f'],
  ['https://example.com/a b'],
  ['https://example.com/"<>`{}^|'],
  ['https://example.com/%zz%2'],
  ['https://example.com/é€😀'],
  ['https://example.com/a\\b\\..\\c'],
  ['https://example.com/a\tb\nc\rd'],
  ['  \t https://example.com/x \n '],
  ['\u0000https://example.com/\u001f'],
  ['https://example.com/\u007f'],
  ['custom://host/a/../b/./c'],
  ['custom://host/a\\b'],
  ['custom://host'],
  ['custom:/a/../b'],
  ['custom:/.//p'],
  ['custom:/..//p'],
  ['custom://host/ a b '],
  ['https://example.com/foo/%2e%2'],
  ['https://example.com/foo/%2e.%2e'],
  ['custom:/.//'],
  ['custom:/./a'],
  ['https://example.com/a?b?c#d#e'],
  ['https://example.com:8080'],
  ['https://example.com:8080?x'],

  // Queries and fragments.
  ['https://example.com/?a b"#<>\'`'],
  ['custom://host/?a b"#<>\'`'],
  ['https://example.com/?'],
  ['https://example.com/#'],
  ['https://example.com/?#'],
  ['https://example.com/#a b"<>`#?{}'],
  ['https://example.com/?é=€'],
  ['https://example.com/?%zz&%41'],
  ['https://example.com/#é'],

  // Opaque paths.
  ['data:text/plain,hello world'],
  ['data:text/html,<p>Hi</p>'],
  ['DATA:,A'],
  ['mailto:User@Example.com'],
  ['mailto:a@b?subject=x y#frag'],
  ['javascript:alert(1)'],
  ['about:blank'],
  ['about:blank#x'],
  ['custom:opaque/path?x#y'],
  ['custom:é\u0001'],
  ['custom:'],
  ['sc: ?x'],
  ['blob:https://example.com/uuid'],
  ['blob:custom://example.com/uuid'],
  ['blob:junk'],

  // file URLs.
  ['file:///home/user/a.txt'],
  ['file://localhost/etc/hosts'],
  ['file://LOCALHOST/x'],
  ['file://server/share/x'],
  ['file:///C:/x/../y'],
  ['file:///C|/x'],
  ['file:/C|/x'],
  ['file:c:/x'],
  ['file:///C:/../..'],
  ['file:///a/../..'],
  ['file:'],
  ['file:?q'],

  // Invalid inputs.
  [''],
  ['   '],
  ['example.com'],
  ['/relative/path'],
  ['http://exa[mple.com/'],
  ['http://a@b@c/'],
  ['https://ex|ample.com/'],
  ['https://ex^ample.com/'],
  ['https://ex\\ample.com/'],
  ['http://%/'],
  ['http://%41%/'],
  ['http://a%00b/'],
  ['http://%7f/'],

  // Relative references against a base.
  ['b', 'https://example.com/a/c'],
  ['../b', 'https://example.com/a/c/d'],
  ['../../../../b', 'https://example.com/a/c'],
  ['/b', 'https://example.com/a/c?q#f'],
  ['?x', 'https://example.com/a/c?q#f'],
  ['#x', 'https://example.com/a/c?q#f'],
  ['', 'https://example.com/a/c?q#f'],
  ['.', 'https://example.com/a/c'],
  ['..', 'https://example.com/a/c'],
  ['//other.example:443/p', 'https://example.com/a'],
  ['\\\\other.example\\p', 'https://example.com/a'],
  ['http:b', 'http://example.com/a/c'],
  ['http:/b', 'http://example.com/a/c'],
  ['https:b', 'http://example.com/a/c'],
  ['b c?d e#f g', 'https://example.com/a/'],
  ['index.html', 'deskhost://localhost'],
  ['/index.html', 'deskhost://localhost/app/'],
  ['./x', 'deskhost://localhost/app/y'],
  ['../x', 'custom:/a/b'],
  ['//host2/x', 'custom://host/a'],
  ['x', 'custom://host'],
  ['x', 'data:text/plain,hi'],
  ['#frag', 'data:text/plain,hi'],
  ['#frag', 'mailto:a@b?x'],
  ['?q', 'mailto:a@b'],
  ['https://x.example/', 'data:text/plain,hi'],
  ['x', 'file:///C:/a/b'],
  ['/x', 'file:///C:/a/b'],
  ['D:/x', 'file:///C:/a/b'],
  ['//host/x', 'file:///a/b'],
  ['x', 'file://server/a/b'],
  ['?q', 'file:///a/b?p#f'],
  ['../../..', 'file:///C:/a'],
  ['http://[::1]:443/x', 'https://example.com/'],
  ['a:b', 'https://example.com/'],
];

// Where this runtime's parser departs from the standard's text, the row holds
// the standard's result: [input, base, href the standard gives, or null for failure].
const deviations = [
  // A base with an opaque path takes only a fragment-only reference.
  ['h#', 'data:x', null],
  ['x#y', 'mailto:a@b', null],
  // ".." at the end of a path shortens it and leaves an empty last segment,
  // also when there is nothing left to shorten.
  ['..', 'custom://h', 'custom://h/'],
  ['/..', 'custom://h/a/b', 'custom://h/'],
  ['/..?q', 'custom:/x/y', 'custom:/?q'],
];

function describe(input, base) {
  const row = base === undefined ? { input } : { input, base };
  const deviation = deviations.find(([i, b]) => i === input && b === base);
  let url;
  try {
    url = deviation ? new URL(deviation[2] ?? 'invalid') : new URL(input, base);
  } catch {
    return { ...row, failure: true };
  }
  return {
    ...row,
    href: url.href,
    protocol: url.protocol,
    username: url.username,
    password: url.password,
    host: url.host,
    hostname: url.hostname,
    port: url.port,
    pathname: url.pathname,
    search: url.search,
    hash: url.hash,
    origin: url.origin,
  };
}

for (const [input, base] of deviations) cases.push([input, base]);
const rows = cases.map(([input, base]) => describe(input, base));
writeFileSync(output, JSON.stringify(rows, null, 2) + '\n');
console.log(`${rows.length} cases (${rows.filter((r) => r.failure).length} failures) -> ${output}`);
