#!/usr/bin/env node
// What the web page costs, in headless Chromium (not a ctest):
//
//   node bench/web_measure.js [PAGE] [--rounds N] [--restarts N] [--against OTHER]
//
// PAGE defaults to build-web/web/index.html (emcmake cmake -S . -B build-web
// && cmake --build build-web). puppeteer-core comes from tests/browser (npm ci
// there, or run the browser tests once).
//
// Figures, side by side in one run:
// - first screen: from navigation start (performance.timeOrigin) to
//   window.korvalen.ready settling, that is the first screen in the DOM and the
//   program waiting for a key; and to the first animation frame after it,
//   when that screen is painted. New tab each round, opened
//   - from its file (browser cache of the file warm after the first round);
//     with --against, OTHER's page from its file too, in turn with PAGE's,
//     so that both see the same machine (say, the page of an older commit);
//   - over http from 127.0.0.1 (gzip -9), empty cache: a new browser context
//     each round, so no cache and no service worker;
//   - over http with the service worker: one context whose service worker is
//     active, so every file comes from its cache;
//   - over http at 1.6 Mbit/s down, 150 ms latency, empty cache (fewer rounds).
// - key to screen: from a keydown's event time stamp to the DOM change the key
//   makes (a MutationObserver on the screen), and to the next animation frame
//   after that change (text or cursor). Keys that change the screen: F1 and
//   Esc in turn on screen z (help page in, help page out), and typing 1
//   Backspace in turn in screen d's hours field.
// - at rest: main-thread task time (the protocol's TaskDuration) and style
//   recalculations over 5 s on the first screen, the tab in front, after 1 s
//   to settle.
// - JS heap: used heap after a forced collection, on one tab, before and
//   every 100 of N restarts (Esc, then start again), after 500 to warm up.
// - transfer size: every file a page over http loads (the page, its style,
//   scripts, WebAssembly and favicon), the manifest and the service worker, as
//   gzip -9 and brotli (as a static server would send them), and
//   uncompressed; the PNG icons, fetched only to install, apart.
// Goals: first screen from the file painted within 60 ms median, a key in the DOM within
// 1 ms median, 5 ms of main thread per 5 s at rest, 70 kB gzip -9, the heap
// within 64 kB of where it started after the restarts. Exits 1 when one is
// missed.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const root = path.join(__dirname, '..');
const lib = require(path.join(root, 'tests', 'browser', 'lib.js'));

const args = process.argv.slice(2);
function option(name, dflt) {
  const at = args.indexOf(name);
  return at >= 0 ? Number(args.splice(at, 2)[1]) : dflt;
}
const rounds = option('--rounds', 30);
const restarts = option('--restarts', 500);
const againstAt = args.indexOf('--against');
const against = againstAt >= 0 ? path.resolve(args.splice(againstAt, 2)[1]) : null;
const page = path.resolve(args[0] || path.join(root, 'build-web', 'web', 'index.html'));
process.argv[2] = page;

function stats(xs) {
  const s = [...xs].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return { n: s.length, median: q(0.5), p90: q(0.9), max: s[s.length - 1] };
}
const fmt = (st) => `median ${st.median.toFixed(1).padStart(6)}  p90 ${st.p90.toFixed(1).padStart(6)}  max ${st.max.toFixed(1).padStart(6)} ms (n=${st.n})`;

const LOADED = ['index.html', 'korvalen.css', 'page.js', 'korvalen.js', 'korvalen.wasm', 'icon.svg'];
const OFFLINE = ['manifest.webmanifest', 'sw.js'];
const INSTALL = ['icon-192.png', 'icon-512.png'];
function transfer() {
  const dir = path.dirname(page);
  const size = (f) => {
    const b = fs.readFileSync(path.join(dir, f));
    return { f, raw: b.length, gz: zlib.gzipSync(b, { level: 9 }).length, br: zlib.brotliCompressSync(b).length };
  };
  const sum = (xs) => xs.reduce((a, x) => ({ raw: a.raw + x.raw, gz: a.gz + x.gz, br: a.br + x.br }), { raw: 0, gz: 0, br: 0 });
  const row = (x) => `  ${x.f.padEnd(22)} ${String(x.raw).padStart(8)} B  gzip ${String(x.gz).padStart(7)} B  brotli ${String(x.br).padStart(7)} B`;
  const files = [...LOADED, ...OFFLINE].map(size);
  const install = INSTALL.map(size);
  return { total: sum(files), install: sum(install), rows: [...files, ...install].map(row) };
}

// Navigation to the first screen in the DOM and painted, in a new tab of ctx.
async function firstScreen(ctx, url, network) {
  const p = await ctx.newPage();
  if (network) await p.emulateNetworkConditions(network);
  await p.evaluateOnNewDocument(() => {
    document.addEventListener('DOMContentLoaded', () => {
      window.korvalen.ready.then(() => {
        window.__ready = performance.now();
        requestAnimationFrame(() => { window.__painted = performance.now(); });
      });
    });
  });
  await p.goto(url);
  await p.waitForFunction(() => window.__painted !== undefined, { timeout: 60000 });
  const t = await p.evaluate(() => [window.__ready, window.__painted]);
  await p.close();
  return t;
}

async function firstScreens(n, next) {
  const dom = [], painted = [];
  for (let i = 0; i < n; i++) {
    const [d, f] = await next();
    dom.push(d);
    painted.push(f);
  }
  return { dom: stats(dom), painted: stats(painted) };
}

async function keyToScreen(browser) {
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
  await p.close();
  return { dom: stats(marks.map((m) => m.dom - m.key)), frame: stats(marks.map((m) => m.frame - m.key)) };
}

async function atRest(browser) {
  const p = await lib.openPage(browser);
  await p.bringToFront();
  const cdp = await p.createCDPSession();
  await cdp.send('Performance.enable');
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  await new Promise((r) => setTimeout(r, 1000));
  const a = await metrics();
  await new Promise((r) => setTimeout(r, 5000));
  const b = await metrics();
  await p.close();
  return { taskMs: (b.TaskDuration - a.TaskDuration) * 1000, recalcs: b.RecalcStyleCount - a.RecalcStyleCount };
}

async function heapOverRestarts(browser) {
  const p = await lib.openPage(browser);
  const cdp = await p.createCDPSession();
  const heap = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    return (await cdp.send('Runtime.getHeapUsage')).usedSize;
  };
  const run = (n) => p.evaluate(async (n) => {
    for (let i = 0; i < n; i++) {
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', code: 'Escape' }));
      await window.korvalen.settled();
      if (!window.korvalen.ended()) throw new Error('Esc did not end the program');
      window.korvalen.restart();
      await window.korvalen.settled();
    }
  }, n);
  // The heap rises over the first few hundred runs and then stays (the page
  // of one script with the WebAssembly inside did the same): V8's code and
  // type feedback, not a leak. Measured after that.
  await run(500);
  const samples = [[0, await heap()]];
  for (let done = 0; done < restarts;) {
    const n = Math.min(100, restarts - done);
    await run(n);
    done += n;
    samples.push([done, await heap()]);
  }
  await p.close();
  return samples;
}

(async () => {
  const browser = await lib.launch();
  const server = await lib.serve(path.dirname(page), { gzip: true });
  const file = 'file://' + page;
  const contextOnce = async (url, network) => {
    const ctx = await browser.createBrowserContext();
    try { return await firstScreen(ctx, url, network); } finally { await ctx.close(); }
  };
  const other = [];
  const fromFile = await firstScreens(rounds, async () => {
    if (against) other.push(await firstScreen(browser.defaultBrowserContext(), 'file://' + against));
    return firstScreen(browser.defaultBrowserContext(), file);
  });
  const fromOther = against && await firstScreens(other.length, async () => other.shift());
  const emptyCache = await firstScreens(rounds, () => contextOnce(server.url));
  const swCtx = await browser.createBrowserContext();
  {
    const p = await swCtx.newPage();
    await p.goto(server.url);
    await p.evaluate(() => navigator.serviceWorker.ready);
    await p.close();
  }
  const withSw = await firstScreens(rounds, () => firstScreen(swCtx, server.url));
  await swCtx.close();
  const SLOW = { download: 1.6e6 / 8, upload: 0.75e6 / 8, latency: 150 };
  const slow = await firstScreens(Math.min(rounds, 5), () => contextOnce(server.url, SLOW));
  const keys = await keyToScreen(browser);
  const rest = await atRest(browser);
  const heap = await heapOverRestarts(browser);
  await server.close();
  await browser.close();

  const size = transfer();
  console.log(`page: ${page}`);
  if (against) console.log(`--against: ${against}`);
  console.log('first screen, navigation to korvalen.ready (in the DOM) and to the next frame (painted):');
  const rowsOf = [['from the file', fromFile]];
  if (against) rowsOf.push(['--against page, from its file', fromOther]);
  rowsOf.push(['http, empty cache', emptyCache], ['http, service worker', withSw], ['http 1.6 Mbit/s 150 ms, empty', slow]);
  for (const [name, st] of rowsOf) {
    console.log(`  ${name.padEnd(31)} DOM     ${fmt(st.dom)}`);
    console.log(`  ${''.padEnd(31)} painted ${fmt(st.painted)}`);
  }
  console.log(`key to screen changed in the DOM:   ${fmt(keys.dom)}`);
  console.log(`key to the frame that shows it:     ${fmt(keys.frame)}`);
  console.log(`at rest, per 5 s: main thread ${rest.taskMs.toFixed(1)} ms, ${rest.recalcs} style recalculations`);
  const growth = heap[heap.length - 1][1] - heap[0][1];
  console.log(`JS heap over ${restarts} restarts: ${heap.map(([n, b]) => `${n}: ${(b / 1024).toFixed(0)} kB`).join(', ')} ` +
    `(${growth >= 0 ? '+' : ''}${(growth / 1024).toFixed(1)} kB)`);
  console.log(`transfer (page, its files, manifest, service worker): ${size.total.raw} B, gzip -9 ${size.total.gz} B, ` +
    `brotli ${size.total.br} B; PNG icons to install: gzip -9 ${size.install.gz} B`);
  size.rows.forEach((r) => console.log(r));
  const missed = [];
  if (fromFile.painted.median > 60) missed.push('first screen from the file over 60 ms');
  if (keys.dom.median > 1) missed.push('a key over 1 ms');
  if (rest.taskMs > 5) missed.push('over 5 ms of main thread per 5 s at rest');
  if (size.total.gz > 70000) missed.push('over 70 kB gzip');
  if (growth > 64 * 1024) missed.push('the heap grows over the restarts');
  if (missed.length) console.log('MISSED: ' + missed.join(', '));
  process.exit(missed.length ? 1 : 0);
})().catch((e) => { console.error(e); process.exit(2); });
