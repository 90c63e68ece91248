#!/usr/bin/env node
// Writes the URL pattern case table from a reference implementation of the
// URL Pattern standard, the npm package urlpattern-polyfill (pinned in
// package.json beside this file).
//
//   (cd tools/url-pattern-oracle && npm install && node generate.mjs [output.json])
//
// Default output: tests/unit/base/url_pattern_cases.json. Each row holds the
// pattern and either "failure": true (the pattern does not compile) or, for
// each URL, whether the pattern matches it. Rows where the reference departs
// from the standard carry the standard's answer and a "standard" note.
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { URLPattern } from 'urlpattern-polyfill/urlpattern';

const here = dirname(fileURLToPath(import.meta.url));
const output = process.argv[2] ?? join(here, '../../tests/unit/base/url_pattern_cases.json');

// [pattern, [urls...]]
const cases = [
  // Wildcard subdomains and paths.
  ['https://*.example.com/app/*', ['https://a.example.com/app/x', 'https://a.b.example.com/app/x/y',
    'https://A.Example.COM/app/', 'https://example.com/app/x', 'http://a.example.com/app/x',
    'https://a.example.com/other', 'https://a.example.com.evil/app/x', 'https://a.example.com/app',
    'https://.example.com/app/']],
  // Named groups take one segment; modifiers after them.
  ['https://:sub.example.com/*', ['https://a.example.com/', 'https://a.b.example.com/']],
  ['https://example.com/users/:id', ['https://example.com/users/42', 'https://example.com/users/',
    'https://example.com/users/42/x']],
  ['https://example.com/:a/:b', ['https://example.com/x/y', 'https://example.com/x']],
  ['https://example.com/x/:id?', ['https://example.com/x', 'https://example.com/x/', 'https://example.com/x/a',
    'https://example.com/x/a/b']],
  ['https://example.com/x/:id+', ['https://example.com/x', 'https://example.com/x/a', 'https://example.com/x/a/b',
    'https://example.com/x/a//b']],
  ['https://example.com/x/:id*', ['https://example.com/x', 'https://example.com/x/a/b', 'https://example.com/xa']],
  ['https://example.com/x:id*', ['https://example.com/x', 'https://example.com/xa', 'https://example.com/xa/b']],
  ['https://example.com/:id?', ['https://example.com/', 'https://example.com', 'https://example.com/a']],
  ['https://example.com/a*?', ['https://example.com/a', 'https://example.com/abc', 'https://example.com/a?q']],
  ['https://example.com/x/*?', ['https://example.com/x', 'https://example.com/x/', 'https://example.com/x/a/b']],
  ['https://example.com/x/*+', ['https://example.com/x', 'https://example.com/x/a']],
  ['https://example.com/x/**', ['https://example.com/x', 'https://example.com/x/a/b']],
  ['https://example.com/:ü', ['https://example.com/x']],
  ['https://:x.example.com/:x', ['https://a.example.com/a']],
  ['https://example.com/:x/:x', []],
  ['https://example.com/:', []],
  ['https://example.com/:1', []],
  // Ports: written default ports are dropped; a hostname without a port means the default one.
  ['https://example.com:443/*', ['https://example.com/x', 'https://example.com:443/x']],
  ['https://example.com/*', ['https://example.com:443/x', 'https://example.com:8443/x']],
  ['https://example.com', ['https://example.com/any/path', 'https://example.com:8443/']],
  ['https://example.com:8443/*', ['https://example.com/x', 'https://example.com:8443/x']],
  ['https://example.com:*', ['https://example.com:1/', 'https://example.com/']],
  ['https://example.com:', ['https://example.com/', 'https://example.com:1/']],
  ['https://*:8080', ['https://a.b:8080/', 'https://a.b/']],
  ['http://h:443/*', ['http://h/', 'http://h:443/']],
  ['http://h:80/*', ['http://h/', 'http://h:8080/']],
  ['https://h:0443/*', ['https://h/', 'https://h:0443/']],
  ['https://h:08080/*', ['https://h:8080/']],
  ['custom://h:0443/*', ['custom://h:443/']],
  ['https://example.com:65536', []],
  ['https://h:8a/*', []],
  ['https://h:+1/*', []],
  // IPv6 hosts: ':' inside the brackets is written escaped.
  ['http://[\\:\\:1]:8080/*', ['http://[::1]:8080/x', 'http://[::2]:8080/x', 'http://[::1]/x']],
  ['http://[\\:\\:AB]/*', ['http://[::ab]/']],
  ['http://[::1]:8080/*', []],
  ['http://[\\:\\:g]/*', []],
  // Protocols: wildcards, case, special schemes.
  ['*://example.com/*', ['http://example.com/', 'deskhost://example.com/', 'https://example.com:8443/']],
  ['HTTPS://EXAMPLE.com/*', ['https://example.com/x']],
  ['ht*://e.com/*', ['https://e.com/x', 'http://e.com/x', 'ftp://e.com/x']],
  ['://e.com', ['https://e.com/']],
  ['https:', ['https://e.com/']],
  ['https:*', ['https://e.com/']],
  ['https:/e.com/*', ['https://e.com/x']],
  ['example.com/*', []],
  ['*', []],
  ['', []],
  // Skipped components take their empty values.
  ['https://example.com#x', ['https://example.com/a?q#x', 'https://example.com/#x', 'https://example.com/?q#x']],
  ['https://example.com?x', ['https://example.com/?x', 'https://example.com/a?x']],
  ['https://example.com/?', ['https://example.com/', 'https://example.com/?q']],
  ['https://example.com/#', ['https://example.com/', 'https://example.com/#h']],
  ['custom://h?x', ['custom://h?x', 'custom://h/?x']],
  // Search, hash and userinfo.
  ['https://example.com/*?q=*', ['https://example.com/a?q=1', 'https://example.com/a', 'https://example.com/a?x=1']],
  ['https://example.com/*#top', ['https://example.com/a#top', 'https://example.com/a#bottom']],
  ['https://example.com/*', ['https://example.com/a?any#thing', 'https://u:p@example.com/']],
  ['https://admin:*@example.com/*', ['https://admin:pw@example.com/', 'https://guest:pw@example.com/']],
  ['https://u:p@example.com/*', ['https://u:p@example.com/', 'https://u:pp@example.com/', 'https://up@example.com/']],
  ['https://u@e.com', ['https://u@e.com/', 'https://u:p@e.com/', 'https://e.com/']],
  ['https://:p@e.com', ['https://:p@e.com/']],
  ['https://@e.com', ['https://e.com/', 'https://u@e.com/']],
  ['https://u\\:p@e.com', ['https://u:p@e.com/']],
  ['https://ü:ö@e.com', ['https://%C3%BC:%C3%B6@e.com/']],
  ['https://ü:\\ö@e.com', ['https://%C3%BC:%C3%B6@e.com/']],
  // Other schemes.
  ['data:*', ['data:text/plain,x', 'https://example.com/']],
  ['data\\:*', ['data:text/plain,x']],
  ['deskhost://localhost/*', ['deskhost://localhost/index.html', 'deskhost://other/index.html']],
  ['deskhost://LocalHost/*', ['deskhost://localhost/x']],
  ['deskhost://localhost/:x', ['deskhost://localhost/a/b']],
  ['custom://h/a b', ['custom://h/a b', 'custom://h/a%20b']],
  ['custom:/x/*', ['custom:/x/y']],
  ['custom:x', []],
  ['file:///a/*', ['file:///a/b']],
  ['mailto:*@e.com', ['mailto:u@e.com']],
  ['javascript:*', ['javascript:alert(1)']],
  // Escapes and characters the pattern grammar reserves.
  ['https://example.com/a\\*b', ['https://example.com/a*b', 'https://example.com/axb']],
  ['ipc://localhost/plugin\\:*', ['ipc://localhost/plugin:window|set_title']],
  ['https://e.com/a:b', ['https://e.com/a:b']],
  ['https://e.com/\\:b', ['https://e.com/:b']],
  ['https://e.com/a\\?b', ['https://e.com/a?b', 'https://e.com/a%3Fb']],
  ['https://e.com/a\\#b', ['https://e.com/a#b']],
  ['https://e.com/a)', ['https://e.com/a)']],
  ['https://e.com/a}', []],
  ['https://e.com/a+b', []],
  ['https://e.com/a\\+b', ['https://e.com/a+b']],
  ['https://e.com/?a+b', []],
  ['https://example.com/(\\d+)', []],
  ['https://example.com/{a}', []],
  ['https://example.com/{a}?', []],
  ['https://example.com/\\', []],
  // Literal text is canonicalised as the URL parser writes it.
  ['https://bücher.example/a b', ['https://xn--bcher-kva.example/a%20b']],
  ['https://*.Bücher.example/*', ['https://a.xn--bcher-kva.example/']],
  ['https://E.COM/*', ['https://e.com/x']],
  ['https://1.2/*', ['https://1.0.0.2/']],
  ['https://e.com/a b#c d', ['https://e.com/a%20b#c%20d']],
  ['https://e.com/?q=a b', ['https://e.com/?q=a%20b']],
  ["https://e.com/?a'b", ["https://e.com/?a'b"]],
  ['https://e.com/a%20b', ['https://e.com/a b']],
  ['https://e.com/%7e', ['https://e.com/~']],
  ['https://e.com/a/../b', ['https://e.com/b', 'https://e.com/a/../b']],
  ['https://e.com/.', ['https://e.com/']],
  ['https://e.com/*/..', ['https://e.com/', 'https://e.com/a/']],
  ['https://e.com/*em/..', ['https://e.com/x', 'https://e.com/xem/..', 'https://e.com/']],
  ['https://e.com/a\\\\b', ['https://e.com/a/b']],
  ['https://e.com/\ta', ['https://e.com/a']],
  ['https://e.com/ :x', ['https://e.com/%20y']],
  ['https://e x.com/*', []],
  ['https://e%2Fx.com/*', []],
];

// Where the reference departs from the standard, the row holds the standard's
// answer: [pattern, url (null: the compile result), standard answer, why].
const deviations = [
  ['https://h:08080/*', 'https://h:8080/', true,
    'a port is canonicalised by the URL parser: "08080" is 8080'],
  ['https://h:0443/*', 'https://h/', true,
    'a port is canonicalised by the URL parser: "0443" is the default port, written as none'],
  ['https://h:0443/*', 'https://h:0443/', true,
    'a port is canonicalised by the URL parser: "0443" is the default port, written as none'],
  ['custom://h:0443/*', 'custom://h:443/', true,
    'a port is canonicalised by the URL parser: "0443" is 443'],
  ['https://example.com/\\', null, false,
    'a trailing backslash in a component is a tokenizing error in strict mode'],
];

function outcome(pattern, url) {
  const deviation = deviations.find(([p, u]) => p === pattern && u === url);
  if (deviation) return { answer: deviation[2], standard: deviation[3] };
  try {
    const compiled = new URLPattern(pattern);
    return { answer: url === null ? true : compiled.test(url) };
  } catch {
    return { answer: false };
  }
}

const rows = [];
for (const [pattern, urls] of cases) {
  const compiles = outcome(pattern, null);
  if (!compiles.answer) {
    rows.push({ pattern, failure: true, ...(compiles.standard && { standard: compiles.standard }) });
    continue;
  }
  for (const url of urls) {
    const { answer, standard } = outcome(pattern, url);
    rows.push({ pattern, url, matches: answer, ...(standard && { standard }) });
  }
}
writeFileSync(output, JSON.stringify(rows, null, 2) + '\n');
const failures = rows.filter((r) => r.failure).length;
console.log(`${rows.length} rows (${failures} patterns refused) -> ${output}`);
