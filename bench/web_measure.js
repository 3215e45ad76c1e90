#!/usr/bin/env node
// What the web page costs, in headless Chromium (not a ctest):
//
//   node bench/web_measure.js [PAGE] [--rounds N]
//
// PAGE defaults to build-web/web/index.html (emcmake cmake -S . -B build-web
// && cmake --build build-web). puppeteer-core comes from tests/browser (npm ci
// there, or run the browser tests once).
//
// Figures:
// - first screen: from navigation start (performance.timeOrigin) of the page
//   opened from its file to window.korvalen.ready settling, that is the first
//   screen in the DOM and the program waiting for a key; and to the first
//   animation frame after it, when that screen is painted. New tab each round,
//   browser cache of the file warm after the first round.
// - key to screen: from a keydown's event time stamp to the DOM change the key
//   makes (a MutationObserver on the screen), and to the next animation frame
//   after that change (text or cursor). Keys that change the screen: F1 and Esc in turn on
//   screen z (help page in, help page out), and typing 1 Backspace in turn in
//   screen d's hours field.
// - transfer size: every file the page loads, gzip -9 and brotli (as a static
//   server would send them), and uncompressed.
// Goals: first screen 200 ms, key to screen one frame (16 ms), 150 kB
// compressed. Exits 1 when one is missed.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const root = path.join(__dirname, '..');
const lib = require(path.join(root, 'tests', 'browser', 'lib.js'));

const args = process.argv.slice(2);
let rounds = 30;
const roundsAt = args.indexOf('--rounds');
if (roundsAt >= 0) rounds = Number(args.splice(roundsAt, 2)[1]);
const page = path.resolve(args[0] || path.join(root, 'build-web', 'web', 'index.html'));
process.argv[2] = page;

function stats(xs) {
  const s = [...xs].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return { n: s.length, median: q(0.5), p90: q(0.9), max: s[s.length - 1] };
}
const fmt = (st) => `median ${st.median.toFixed(1)}  p90 ${st.p90.toFixed(1)}  max ${st.max.toFixed(1)} ms (n=${st.n})`;

function transfer() {
  const dir = path.dirname(page);
  const html = fs.readFileSync(page, 'utf8');
  const files = [path.basename(page)];
  for (const m of html.matchAll(/(?:src|href)="([^"]+)"/g)) {
    if (!m[1].startsWith('data:')) files.push(m[1]);
  }
  let raw = 0, gz = 0, br = 0;
  const rows = [];
  for (const f of files) {
    const b = fs.readFileSync(path.join(dir, f));
    const g = zlib.gzipSync(b, { level: 9 }).length;
    const r = zlib.brotliCompressSync(b).length;
    raw += b.length; gz += g; br += r;
    rows.push(`  ${f.padEnd(14)} ${String(b.length).padStart(8)} B  gzip ${String(g).padStart(7)} B  brotli ${String(r).padStart(7)} B`);
  }
  return { raw, gz, br, rows };
}

(async () => {
  const browser = await lib.launch();
  const first = [], painted = [];
  for (let i = 0; i < rounds; i++) {
    const p = await browser.newPage();
    await p.evaluateOnNewDocument(() => {
      document.addEventListener('DOMContentLoaded', () => {
        window.korvalen.ready.then(() => {
          window.__ready = performance.now();
          requestAnimationFrame(() => { window.__painted = performance.now(); });
        });
      });
    });
    await p.goto('file://' + page);
    await p.waitForFunction(() => window.__painted !== undefined);
    const t = await p.evaluate(() => [window.__ready, window.__painted]);
    first.push(t[0]);
    painted.push(t[1]);
    await p.close();
  }

  const p = await lib.openPage(browser);
  // Frames are only run for the tab in front.
  await p.bringToFront();
  await p.evaluate(() => {
    window.__marks = [];
    let pending = null;
    document.addEventListener('keydown', (e) => { pending = { key: e.timeStamp }; }, true);
    new MutationObserver(() => {
      if (!pending || pending.dom) return;
      pending.dom = performance.now();
      const m = pending;
      requestAnimationFrame(() => { m.frame = performance.now(); window.__marks.push(m); });
    }).observe(document.getElementById('screen'), { childList: true, subtree: true, characterData: true, attributes: true });
  });
  const marks = [];
  async function timed(key) {
    const before = await p.evaluate(() => window.__marks.length);
    await lib.press(p, key);
    await p.waitForFunction((n) => window.__marks.length > n, {}, before);
    await lib.settled(p);
    marks.push(await p.evaluate((n) => window.__marks[n], before));
  }
  const untimed = async (keys) => {
    for (const k of keys) { await lib.press(p, k); await lib.settled(p); }
    // The frame of the last untimed key may still be to come.
    await p.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  };
  await untimed(['1']);
  for (let i = 0; i < rounds; i++) { await timed('F1'); await timed('Escape'); }
  await untimed(['2', '9']);
  for (let i = 0; i < rounds; i++) { await timed('1'); await timed('Backspace'); }
  await browser.close();

  const toDom = marks.map((m) => m.dom - m.key);
  const toFrame = marks.map((m) => m.frame - m.key);
  const size = transfer();
  const firstSt = stats(first), paintSt = stats(painted), domSt = stats(toDom), frameSt = stats(toFrame);
  console.log(`page: ${page}`);
  console.log(`first screen in the DOM (navigation to korvalen.ready): ${fmt(firstSt)}`);
  console.log(`first screen painted (next frame):                   ${fmt(paintSt)}`);
  console.log(`key to screen changed in the DOM:                    ${fmt(domSt)}`);
  console.log(`key to the frame that shows it:                      ${fmt(frameSt)}`);
  console.log(`transfer: ${size.raw} B, gzip -9 ${size.gz} B, brotli ${size.br} B`);
  size.rows.forEach((r) => console.log(r));
  const missed = [];
  if (paintSt.max > 200) missed.push('first screen over 200 ms');
  if (domSt.max > 16) missed.push('a key over 16 ms');
  if (size.gz > 150 * 1024) missed.push('over 150 kB compressed');
  if (missed.length) console.log('MISSED: ' + missed.join(', '));
  process.exit(missed.length ? 1 : 0);
})().catch((e) => { console.error(e); process.exit(2); });
