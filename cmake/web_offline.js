// After the page's build:  node web_offline.js SW_TEMPLATE PAGE_DIR
// - korvalen.wasm.js: the WebAssembly as a script, for a page opened from a
//   file, which may fetch nothing;
// - sw.js: the service worker, with the files it keeps, the digest of each,
//   and a version made from their contents.
'use strict';
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');

const [template, dir] = process.argv.slice(2);
const wasm = fs.readFileSync(path.join(dir, 'korvalen.wasm'));
fs.writeFileSync(path.join(dir, 'korvalen.wasm.js'), `self.korvalenWasm="${wasm.toString('base64')}";\n`);

// What a page over http(s) loads, and what the manifest names. The PNG icons
// are not kept: only an installed page asks for them, and it keeps its own.
const kept = ['index.html', 'korvalen.css', 'page.js', 'korvalen.js', 'korvalen.wasm', 'manifest.webmanifest', 'icon.svg'];
const files = {};
for (const f of kept) files[f] = 'sha256-' + crypto.createHash('sha256').update(fs.readFileSync(path.join(dir, f))).digest('base64');
const hash = crypto.createHash('sha256');
for (const f of [...kept, 'icon-192.png', 'icon-512.png']) hash.update(fs.readFileSync(path.join(dir, f)));
const sw = fs.readFileSync(template, 'utf8')
  .replace("'@VERSION@'", JSON.stringify(hash.digest('hex').slice(0, 12)))
  .replace("'@FILES@'", JSON.stringify(files));
fs.writeFileSync(path.join(dir, 'sw.js'), sw);
