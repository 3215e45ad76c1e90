#!/usr/bin/env node
// What the web page costs, in headless Chromium (not a ctest):
//
//   node bench/web_measure.js [PAGE] [--against OTHER] [--rounds N] [--restarts N]
//
// PAGE defaults to build-web/web/index.html (emcmake cmake -S . -B build-web
// && cmake --build build-web). puppeteer-core comes from tests/browser (npm ci
// there, or run the browser tests once). With --against OTHER (another
// build's index.html, say an older commit's) every figure is measured for
// both pages in one run, side by side; the first screens from the file in
// turn, so that both see the same machine at the same time. The goals are
// PAGE's; OTHER's figures are there to compare. Progress goes to stderr, the
// table to stdout.
//
// Figures (N = --rounds, default 20):
// - wasm: the bytes of korvalen.wasm.
// - transfer: what a page over http loads, as the server logs it on a first
//   visit in a new browser context (the page, then its service worker
//   keeping its files), each file counted once, gzip -9 and brotli (as a
//   static server would send them) and uncompressed. The goal's total is
//   every file the page itself asked for, plus the manifest and the service
//   worker's script; what only the service worker fetched, if anything (an
//   older build's worker fetched the PNG icons), is shown apart.
// - first screen: from navigation start (performance.timeOrigin) to
//   window.korvalen.ready settling, that is the first screen in the DOM, and
//   to the first animation frame after it, when that screen is painted. A
//   new tab for each of N pages, opened
//   - from its file (browser cache of the file warm after the first page);
//     with --against, PAGE's and OTHER's in turn, which first turning round
//     by round;
//   - over http from 127.0.0.1 (gzip -9), empty cache: a new browser context
//     each page, so no cache and no service worker;
//   - over http with the service worker: one context whose service worker is
//     active, so every file comes from its cache;
//   - over http at 1.6 Mbit/s down, 150 ms latency, empty cache (5 pages).
// - key to screen, N of each kind, on the page over http from 127.0.0.1 with
//   the headers that make it cross-origin isolated (performance.now() then
//   counts in 5 us steps; from a file in 100 us steps) and its service worker
//   active: a keyboard event through the browser (puppeteer), and the time from the
//   page's first keydown listener (on window, capturing: before any of the
//   page's own) to the last change in the screen's DOM that the key made (a
//   MutationObserver on the screen: its rows and the cursor) once the program
//   waits again (korvalen.settled()); the same from the event's time stamp,
//   which adds the browser's delivery of the key; and to the next animation
//   frame after that last change. Kinds: 1 on screen j (to z; Esc and a
//   restart between, untimed), F1 on z (help page) and Esc on it (back to z),
//   F7 on b (to a) and 3 on a (to b), and on screen d a digit, Backspace and
//   Tab (twice a round, there and back).
// - timers and wake-ups, on a page whose setTimeout, setInterval,
//   requestAnimationFrame, requestIdleCallback and postMessage are wrapped
//   before its scripts run: the calls (timers: setTimeout and setInterval;
//   other: the rest) and the wake-ups (callbacks of them run, messages
//   posted). During the error-line pause of each of 5 refused keys (x on
//   screen j, from the key until the program has settled with the message
//   back on the line, and 200 ms after), and over 5 s at rest
//   on the first screen after 1 s to settle. At rest also the main thread's
//   task time (the protocol's TaskDuration) and style recalculations.
// - 56 keys in one task: the keys of SCRIPT56 (below) dispatched as keydown
//   events in one task on a fresh page; how many the page took (default
//   prevented), the timers meanwhile, how long until the program settled,
//   and whether the screen then is the one the same keys give typed one at a
//   time on another fresh page (all acted), or the one the last 15 alone give
//   (the rest dropped).
// - keys during a pause: on screen j, x, and during the pause of a second x
//   (dispatched when the error line blanks) 20 keys in one task: 3, 18 x and
//   1. The 15-key type-ahead keeps the last 15: the screen must be the one x,
//   x and those 15 give typed one at a time (screen z), not the one all 20
//   give (screen b).
// - JS heap (PAGE only): used heap after a forced collection, on one tab,
//   before and every 100 of --restarts restarts (default 500; Esc, then start
//   again), after 500 to warm up.
//
// Goals, PAGE's: wasm at most 80,000 bytes; transfer at most 40,000 bytes gzip
// -9; first screen from the file painted, median, at most 0.75 of OTHER's
// (checked only with --against); every kind of key at most 0.6 ms median from
// the page's listener to the changed screen; a pause makes exactly one timer
// call, no other call, and wakes the page once; at rest no call and no
// wake-up; 5 ms of main thread per 5 s at rest; 56 keys in one task all
// taken and all acted, none refused (no timer meanwhile); during a pause the
// last 15 keys kept; the heap within 64 kB of where it started after the
// restarts; no error on the page's console. Exits 1 when one is missed, 2 when
// the measurement failed.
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
const rounds = option('--rounds', 20);
const restarts = option('--restarts', 500);
const againstAt = args.indexOf('--against');
const against = againstAt >= 0 ? path.resolve(args.splice(againstAt, 2)[1]) : null;
const page = path.resolve(args[0] || path.join(root, 'build-web', 'web', 'index.html'));
for (const p of [page, against]) {
  if (p && !fs.existsSync(p)) {
    console.error(`web_measure: no page at ${p}; build it first`);
    process.exit(2);
  }
}
process.argv[2] = page;

const GOAL = { wasm: 80000, gzip: 40000, firstRatio: 0.75, keyMs: 0.6, restTaskMs: 5, heap: 64 * 1024 };
const TYPE_AHEAD = 15;

// 56 keys that all act, from screen j to the results (screen e): z, a, b;
// F7 back to a and 3 forward to b five times; the two fields of b typed and
// changed (1:40); c (4:10); d (2:45) and e; F7 back to d, whose fields start
// empty, and the run time again to e, twice. Each key changes what a later
// key does, so a key dropped or acted on twice shows on the last screen.
const SCRIPT56 = ['1', '2', '3', ...Array(5).fill(['F7', '3']).flat(),
  '1', 'Tab', '4', '0', ...Array(2).fill(['Tab', '2', 'Tab', '5', 'Tab', '1', 'Tab', '4']).flat(),
  'Enter', '4', 'Tab', '1', '0', 'Enter', '2', 'Tab', '4', '5', 'Enter',
  ...Array(2).fill(['F7', '2', 'Tab', '4', '5', 'Enter']).flat()];
if (SCRIPT56.length !== 56) throw new Error('SCRIPT56 has ' + SCRIPT56.length + ' keys');
const MARK56 = 'program total recording time =  2:45';
// Typed during a pause on screen j: a 3 (to screen b) that must be dropped, a
// 1 (to screen z) that must act.
const DURING_PAUSE = ['3', ...Array(18).fill('x'), '1'];
const EVENT = (k) => ({ key: k, code: /^\d$/.test(k) ? 'Digit' + k : /^[a-z]$/.test(k) ? 'Key' + k.toUpperCase() : k });

const SCREEN = {
  z: '2 -- user will pick recording speeds', help: 'HELP SCREEN', a: 'enter number (0-9):',
  b: 'at the SHORTER speed', d: 'the total run time of the program',
};

const t0 = Date.now();
const same = (a, b) => !lib.diff(a, b);
const progress = (what) => console.error(`[web_measure ${((Date.now() - t0) / 1000).toFixed(1).padStart(6)} s] ${what}`);

function stats(xs) {
  const s = [...xs].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return { n: s.length, median: q(0.5), p90: q(0.9), max: s[s.length - 1] };
}
const ms = (x, d = 1) => x.toFixed(d) + ' ms';
const fmt = (st, d = 1) => `${ms(st.median, d)} (p90 ${st.p90.toFixed(d)}, max ${st.max.toFixed(d)})`;

// What a file costs raw, gzip -9 and brotli. (The page goes over http by
// lib.serve, whose log says who asked for each file.)
function sizes(dir, f) {
  const b = fs.readFileSync(path.join(dir, f));
  return { f, raw: b.length, gz: zlib.gzipSync(b, { level: 9 }).length, br: zlib.brotliCompressSync(b).length };
}
const sum = (xs) => xs.reduce((a, x) => ({ raw: a.raw + x.raw, gz: a.gz + x.gz, br: a.br + x.br }),
  { raw: 0, gz: 0, br: 0 });

// A first visit over http in a new context, to the first screen and the
// service worker active; what the server sent, file by file.
async function transfer(browser, dir) {
  const server = await lib.serve(dir, { gzip: true });
  const ctx = await browser.createBrowserContext();
  try {
    const p = await ctx.newPage();
    await p.goto(server.url);
    await p.evaluate(() => window.korvalen.ready);
    await p.evaluate(() => navigator.serviceWorker && navigator.serviceWorker.ready.then(() => true));
    await new Promise((r) => setTimeout(r, 300));
    await p.close();
  } finally {
    await ctx.close();
    await server.close();
  }
  const byPage = new Set(server.log.filter((x) => x.ok && !x.bySw).map((x) => x.name));
  const bySw = new Set(server.log.filter((x) => x.ok && x.bySw).map((x) => x.name));
  const missing = [...new Set(server.log.filter((x) => !x.ok).map((x) => x.name))];
  const counted = new Set(byPage);
  for (const f of ['manifest.webmanifest', 'sw.js']) if (fs.existsSync(path.join(dir, f))) counted.add(f);
  const who = (f) => [byPage.has(f) && 'page', bySw.has(f) && 'sw'].filter(Boolean).join(', ') || 'not asked for';
  const rows = [...counted].map((f) => ({ ...sizes(dir, f), who: who(f) }));
  const apart = [...bySw].filter((f) => !counted.has(f)).map((f) => ({ ...sizes(dir, f), who: 'sw only' }));
  return { total: sum(rows), apart: sum(apart), rows, apartRows: apart, missing };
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

function firstStats(ts) {
  return { dom: stats(ts.map((t) => t[0])), painted: stats(ts.map((t) => t[1])) };
}

// A fresh page from the file; errors on its console are collected.
async function fresh(browser, file, before) {
  const p = await browser.newPage();
  if (before) await p.evaluateOnNewDocument(before);
  await lib.openPage(browser, { page: p, url: 'file://' + file });
  await p.bringToFront();
  return p;
}
const errorsOf = new Map();  // file -> console errors seen on its pages
async function done(p, file) {
  errorsOf.set(file, (errorsOf.get(file) || []).concat(p.consoleErrors));
  await p.close();
}

// Settled, and the screen the same 250 ms later (longer than a pause), so
// that a settle during a pause cannot end a wait early.
async function calm(p) {
  for (;;) {
    await lib.settled(p);
    const a = await lib.screen(p);
    await new Promise((r) => setTimeout(r, 250));
    await lib.settled(p);
    if (same(a, await lib.screen(p))) return a;
  }
}

async function rowsHave(p, text) {
  return (await p.evaluate(() => window.korvalen.rows())).some((r) => r.includes(text));
}

async function keyToScreen(browser, file) {
  const marks = {};  // kind -> [{handler, event, frame}]
  const kinds = [];
  const server = await lib.serve(path.dirname(file), { gzip: true, isolated: true });
  const ctx = await browser.createBrowserContext();
  let isolated = true;
  async function open() {
    const p = await lib.openPage(browser, { page: await ctx.newPage(), url: server.url });
    await p.bringToFront();
    // The service worker keeps its files before the keys are timed.
    await p.evaluate(() => navigator.serviceWorker && navigator.serviceWorker.ready.then(() => true));
    isolated = isolated && await p.evaluate(() => window.crossOriginIsolated);
    await p.evaluate(() => {
      const k = window.__k = { cur: null };
      window.addEventListener('keydown', (e) => {
        k.cur = { event: e.timeStamp, handler: performance.now(), changes: 0 };
      }, true);
      new MutationObserver(() => {
        const m = k.cur;
        if (!m) return;
        const at = m.dom = performance.now();
        m.changes++;
        requestAnimationFrame(() => { if (m.dom === at) m.frame = performance.now(); });
      }).observe(document.getElementById('screen'),
        { childList: true, subtree: true, characterData: true, attributes: true });
    });
    return p;
  }
  const untimed = async (p, keys) => { for (const k of keys) { await lib.press(p, k); await lib.settled(p); } };
  async function timed(p, kind, key, screen) {
    if (!marks[kind]) { marks[kind] = []; kinds.push(kind); }
    await lib.press(p, key);
    const m = await p.evaluate(async () => {
      await window.korvalen.settled();
      // Two frames: the one after the last change has run by then.
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const m = window.__k.cur;
      window.__k.cur = null;
      return m;
    });
    if (!m || !m.changes) throw new Error(`${kind}: the key changed nothing on the screen`);
    if (screen && !(await rowsHave(p, SCREEN[screen]))) throw new Error(`${kind}: not on screen ${screen} after it`);
    marks[kind].push({ handler: m.dom - m.handler, event: m.dom - m.event, frame: m.frame - m.event });
  }
  let p = await open();
  for (let i = 0; i < rounds; i++) {
    await timed(p, '1 on j (to z)', '1', 'z');
    await untimed(p, ['Escape']);
    if (!(await p.evaluate(() => window.korvalen.ended()))) throw new Error('Esc on z did not end the program');
    await p.evaluate(() => { window.korvalen.restart(); return window.korvalen.settled(); });
  }
  await untimed(p, ['1']);
  for (let i = 0; i < rounds; i++) {
    await timed(p, 'F1 on z (help page)', 'F1', 'help');
    await timed(p, 'Esc on the help page (to z)', 'Escape', 'z');
  }
  await untimed(p, ['2', '3']);
  for (let i = 0; i < rounds; i++) {
    await timed(p, 'F7 on b (to a)', 'F7', 'a');
    await timed(p, '3 on a (to b)', '3', 'b');
  }
  await done(p, file);
  p = await open();
  await untimed(p, ['1', '2', '9']);
  if (!(await rowsHave(p, SCREEN.d))) throw new Error('not on screen d');
  for (let i = 0; i < rounds; i++) {
    await timed(p, 'digit on d', '1');
    await timed(p, 'Backspace on d', 'Backspace');
    await timed(p, 'Tab on d', 'Tab');
    await timed(p, 'Tab on d', 'Tab');
  }
  await done(p, file);
  await ctx.close();
  await server.close();
  if (!isolated) throw new Error('the page over http was not cross-origin isolated: performance.now() in 100 us steps');
  return kinds.map((kind) => ({
    kind, handler: stats(marks[kind].map((m) => m.handler)), event: stats(marks[kind].map((m) => m.event)),
    frame: stats(marks[kind].map((m) => m.frame)),
  }));
}

// Installed before the page's scripts: counts the calls that schedule work
// and the wake-ups they make.
function countTimers() {
  const c = window.__timers = { timers: 0, other: 0, wakes: 0, calls: [] };
  const wrapCb = (f) => (typeof f === 'function' ? function (...a) { c.wakes++; return f.apply(this, a); } : f);
  const wrap = (obj, name, kind) => {
    const orig = obj[name];
    if (typeof orig !== 'function') return;
    obj[name] = function (f, ...rest) {
      c[kind]++;
      c.calls.push(name);
      return orig.call(this, wrapCb(f), ...rest);
    };
  };
  wrap(window, 'setTimeout', 'timers');
  wrap(window, 'setInterval', 'timers');
  wrap(window, 'requestAnimationFrame', 'other');
  wrap(window, 'requestIdleCallback', 'other');
  for (const [obj, name] of [[window, 'postMessage'], [MessagePort.prototype, 'postMessage']]) {
    const orig = obj[name];
    obj[name] = function (...a) { c.other++; c.wakes++; c.calls.push('postMessage'); return orig.apply(this, a); };
  }
  window.__timersReset = () => { c.timers = c.other = c.wakes = 0; c.calls = []; };
  window.__timersTake = () => {
    const r = { timers: c.timers, other: c.other, wakes: c.wakes, calls: c.calls };
    window.__timersReset();
    return r;
  };
}

async function timersAndRest(browser, file) {
  const p = await fresh(browser, file, countTimers);
  const untilReady = await p.evaluate(() => window.__timersTake());
  const cdp = await p.createCDPSession();
  await cdp.send('Performance.enable');
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics
    .map((m) => [m.name, m.value]));
  await new Promise((r) => setTimeout(r, 1000));
  await p.evaluate(() => window.__timersReset());
  const a = await metrics();
  await new Promise((r) => setTimeout(r, 5000));
  const b = await metrics();
  const rest = await p.evaluate(() => window.__timersTake());
  rest.taskMs = (b.TaskDuration - a.TaskDuration) * 1000;
  rest.recalcs = b.RecalcStyleCount - a.RecalcStyleCount;
  await cdp.detach();
  const pauses = [];
  for (let i = 0; i < 5; i++) {
    await p.evaluate(() => window.__timersReset());
    const start = Date.now();
    await lib.press(p, 'x');
    await lib.settled(p);
    // The message back on the line ends the pause; then 200 ms more, in
    // which nothing may be left to run.
    for (const t = Date.now(); !(await rowsHave(p, 'tape:  enter 1, 3, or esc'));) {
      if (Date.now() - t > 2000) throw new Error('x on screen j did not show its message');
    }
    const took = Date.now() - start;
    await new Promise((r) => setTimeout(r, 200));
    const c = await p.evaluate(() => window.__timersTake());
    pauses.push({ ...c, ms: took });
  }
  await done(p, file);
  return { untilReady, rest, pauses };
}

// The keys typed one at a time, each once the program has settled.
async function oneByOne(browser, file, keys) {
  const p = await fresh(browser, file);
  for (const k of keys) { await lib.press(p, k); await lib.settled(p); }
  const s = await calm(p);
  await done(p, file);
  return s;
}

async function keysInOneTask(browser, file) {
  const p = await fresh(browser, file, countTimers);
  await p.evaluate(() => window.__timersReset());
  const r = await p.evaluate(async (keys) => {
    const start = performance.now();
    let taken = 0;
    for (const k of keys) {
      const e = new KeyboardEvent('keydown', { ...k, bubbles: true, cancelable: true });
      (document.activeElement || document.body).dispatchEvent(e);
      if (e.defaultPrevented) taken++;
    }
    const dispatched = performance.now() - start;
    await window.korvalen.settled();
    return { taken, dispatched, settled: performance.now() - start };
  }, SCRIPT56.map(EVENT));
  const s = await calm(p);
  Object.assign(r, await p.evaluate(() => window.__timersTake()));
  await done(p, file);
  const all = await oneByOne(browser, file, SCRIPT56);
  const last = await oneByOne(browser, file, SCRIPT56.slice(-TYPE_AHEAD));
  return { ...r, screen: s, all: same(s, all), last: same(s, last), mark: s.rows.some((x) => x.includes(MARK56)),
    oracleMark: all.rows.some((x) => x.includes(MARK56)), oracleScreen: all };
}

async function keysDuringPause(browser, file) {
  const p = await fresh(browser, file);
  await lib.press(p, 'x');
  await lib.settled(p);
  await p.evaluate((keys) => {
    // Typed the moment the second x blanks the message line, in its pause.
    const row = document.querySelectorAll('#screen .row')[12];
    window.__typed = null;
    const obs = new MutationObserver(() => {
      if (row.textContent.trim() !== '') return;
      obs.disconnect();
      let taken = 0;
      for (const k of keys) {
        const e = new KeyboardEvent('keydown', { ...k, bubbles: true, cancelable: true });
        (document.activeElement || document.body).dispatchEvent(e);
        if (e.defaultPrevented) taken++;
      }
      window.__typed = taken;
    });
    obs.observe(row, { childList: true, characterData: true, subtree: true });
  }, DURING_PAUSE.map(EVENT));
  const start = Date.now();
  await lib.press(p, 'x');
  await lib.settled(p);
  const took = Date.now() - start;
  const typed = await p.evaluate(() => window.__typed);
  const s = await calm(p);
  await done(p, file);
  const kept = await oneByOne(browser, file, ['x', 'x', ...DURING_PAUSE.slice(-TYPE_AHEAD)]);
  const all = await oneByOne(browser, file, ['x', 'x', ...DURING_PAUSE]);
  return { typed, ms: took, kept: same(s, kept), all: same(s, all), z: s.rows.some((x) => x.includes(SCREEN.z)),
    distinct: !same(kept, all) };
}

async function heapOverRestarts(browser, file) {
  const p = await fresh(browser, file);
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
  for (let n = 0; n < restarts;) {
    const k = Math.min(100, restarts - n);
    await run(k);
    n += k;
    samples.push([n, await heap()]);
  }
  await cdp.detach();
  await done(p, file);
  return samples;
}

async function overHttp(browser, file, name) {
  const server = await lib.serve(path.dirname(file), { gzip: true });
  const contextOnce = async (network) => {
    const ctx = await browser.createBrowserContext();
    try { return await firstScreen(ctx, server.url, network); } finally { await ctx.close(); }
  };
  const out = {};
  const empty = [];
  for (let i = 0; i < rounds; i++) empty.push(await contextOnce());
  out.empty = firstStats(empty);
  progress(`${name}: over http, empty cache, ${rounds} pages`);
  const swCtx = await browser.createBrowserContext();
  {
    const p = await swCtx.newPage();
    await p.goto(server.url);
    await p.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    await p.close();
  }
  const sw = [];
  for (let i = 0; i < rounds; i++) sw.push(await firstScreen(swCtx, server.url));
  await swCtx.close();
  out.sw = firstStats(sw);
  progress(`${name}: over http with the service worker, ${rounds} pages`);
  const SLOW = { download: 1.6e6 / 8, upload: 0.75e6 / 8, latency: 150 };
  const slow = [];
  for (let i = 0; i < Math.min(rounds, 5); i++) slow.push(await contextOnce(SLOW));
  out.slow = firstStats(slow);
  progress(`${name}: over http at 1.6 Mbit/s, 150 ms, ${slow.length} pages`);
  await server.close();
  return out;
}

(async () => {
  const browser = await lib.launch();
  const version = await browser.version();
  const pages = [['PAGE', page]];
  if (against) pages.push(['OTHER', against]);
  const R = {};
  for (const [name, file] of pages) R[name] = { file };

  progress(`first screen from the file: ${rounds} fresh pages of ${against ? 'each page, in turn' : 'PAGE'}`);
  for (const [name] of pages) R[name].first = [];
  // One unrecorded page of each first: the files then come from the cache.
  for (const [, file] of pages) await firstScreen(browser.defaultBrowserContext(), 'file://' + file);
  for (let i = 0; i < rounds; i++) {
    const order = i % 2 ? [...pages].reverse() : pages;
    for (const [name, file] of order) {
      R[name].first.push(await firstScreen(browser.defaultBrowserContext(), 'file://' + file));
    }
    if ((i + 1) % 5 === 0) progress(`first screen from the file: ${i + 1}/${rounds}`);
  }
  for (const [name] of pages) R[name].first = firstStats(R[name].first);

  for (const [name, file] of pages) {
    const dir = path.dirname(file);
    const r = R[name];
    r.wasm = fs.existsSync(path.join(dir, 'korvalen.wasm')) ? fs.statSync(path.join(dir, 'korvalen.wasm')).size : null;
    r.transfer = await transfer(browser, dir);
    progress(`${name}: transfer over http`);
    r.http = await overHttp(browser, file, name);
    r.keys = await keyToScreen(browser, file);
    progress(`${name}: key to screen, ${rounds} of each kind`);
    r.timers = await timersAndRest(browser, file);
    progress(`${name}: timers at rest (5 s) and in 5 pauses`);
    r.k56 = await keysInOneTask(browser, file);
    progress(`${name}: 56 keys in one task, and typed one at a time`);
    r.pause = await keysDuringPause(browser, file);
    progress(`${name}: 20 keys during a pause`);
    if (name === 'PAGE') {
      r.heap = await heapOverRestarts(browser, file);
      progress(`${name}: JS heap over ${500 + restarts} restarts`);
    }
  }
  await browser.close();

  // The table: a row per figure, PAGE's and OTHER's side by side, the goal
  // and whether PAGE meets it.
  const table = [];
  const missed = [];
  const row = (figure, f, goal, ok) => {
    const cells = pages.map(([name]) => f(R[name]));
    table.push([figure, ...cells, goal || '', ok === undefined ? '' : ok ? 'met' : 'MISSED']);
    if (ok === false) missed.push(figure);
  };
  const P = R.PAGE;
  const num = (x) => x.toLocaleString('en-US');
  row('wasm: korvalen.wasm', (r) => (r.wasm === null ? 'none' : num(r.wasm) + ' B'), '<= 80,000 B',
    P.wasm !== null && P.wasm <= GOAL.wasm);
  row('transfer over http, gzip -9', (r) => num(r.transfer.total.gz) + ' B', '<= 40,000 B',
    P.transfer.total.gz <= GOAL.gzip);
  row('transfer over http, brotli', (r) => num(r.transfer.total.br) + ' B');
  row('transfer over http, uncompressed', (r) => num(r.transfer.total.raw) + ' B');
  row('  fetched by the service worker only', (r) => r.transfer.apartRows.length
    ? `${r.transfer.apartRows.map((x) => x.f).join(', ')}: gzip ${num(r.transfer.apart.gz)} B` : 'none');
  row('  asked for and not there (404)', (r) => r.transfer.missing.join(', ') || 'none', 'none',
    P.transfer.missing.length === 0);
  const firstRatio = against ? P.first.painted.median / R.OTHER.first.painted.median : null;
  row(`first screen from the file, painted (n=${rounds})`, (r) => fmt(r.first.painted),
    against ? '<= 0.75 of OTHER' : 'needs --against', against ? firstRatio <= GOAL.firstRatio : undefined);
  if (against) {
    row('  PAGE / OTHER, painted (medians)', (r) => r === P ? firstRatio.toFixed(3) : '');
    const domRatio = P.first.dom.median / R.OTHER.first.dom.median;
    row('  PAGE / OTHER, in the DOM (medians)', (r) => (r === P ? domRatio.toFixed(3) : ''));
  }
  row('first screen from the file, in the DOM', (r) => fmt(r.first.dom));
  row('first screen over http, empty cache, painted', (r) => fmt(r.http.empty.painted));
  row('first screen over http, service worker, painted', (r) => fmt(r.http.sw.painted));
  row(`first screen at 1.6 Mbit/s, 150 ms, painted (n=${P.http.slow.painted.n})`, (r) => fmt(r.http.slow.painted));
  for (const [i, k] of P.keys.entries()) {
    row(`key ${k.kind}: listener to screen (n=${k.handler.n})`, (r) => fmt(r.keys[i].handler, 3), '<= 0.6 ms median',
      k.handler.median <= GOAL.keyMs);
  }
  for (const [i, k] of P.keys.entries()) row(`key ${k.kind}: event time stamp to screen`, (r) => fmt(r.keys[i].event, 3));
  for (const [i, k] of P.keys.entries()) row(`key ${k.kind}: event time stamp to frame`, (r) => fmt(r.keys[i].frame, 2));
  const pauseOk = P.timers.pauses.every((x) => x.timers === 1 && x.other === 0 && x.wakes === 1);
  const per = (xs, k) => [...new Set(xs.map((x) => x[k]))].sort((a, b) => a - b).join(', ');
  row('error-line pause (5): timer calls per pause', (r) => per(r.timers.pauses, 'timers'), '1 each', pauseOk);
  row('  other calls (frames, idle, messages) per pause', (r) => per(r.timers.pauses, 'other'), '0 each');
  row('  wake-ups per pause', (r) => per(r.timers.pauses, 'wakes'), '1 each');
  row('  key to the program settled, per pause', (r) => fmt(stats(r.timers.pauses.map((x) => x.ms)), 0));
  const rest = P.timers.rest;
  row('at rest 5 s: timer and other calls', (r) => `${r.timers.rest.timers} + ${r.timers.rest.other}`, '0',
    rest.timers + rest.other === 0);
  row('  wake-ups', (r) => String(r.timers.rest.wakes), '0', rest.wakes === 0);
  row('  main thread', (r) => ms(r.timers.rest.taskMs), '<= 5 ms', rest.taskMs <= GOAL.restTaskMs);
  row('  style recalculations', (r) => String(r.timers.rest.recalcs));
  row('until the first screen: timer + other calls, wake-ups', (r) => {
    const u = r.timers.untilReady;
    return `${u.timers} + ${u.other}, ${u.wakes}`;
  });
  const k56 = P.k56;
  row('56 keys in one task: taken by the page', (r) => `${r.k56.taken} / 56`, '56', k56.taken === 56);
  const acted = (x) => (x.all ? 'yes: all 56' : x.last ? 'no: as the last 15 alone' : 'no: neither');
  row('  acted: screen as the 56 typed one at a time', (r) => acted(r.k56),
    'yes', k56.all && k56.oracleMark);
  row('  ends on screen e (' + MARK56 + ')', (r) => r.k56.mark ? 'yes' : 'no');
  row('  timer calls meanwhile (a refused key pauses)', (r) => String(r.k56.timers), '0', k56.timers === 0);
  row('  dispatch / until settled', (r) => `${ms(r.k56.dispatched)} / ${ms(r.k56.settled)}`);
  const pz = P.pause;
  row('20 keys during a pause: taken by the page', (r) => `${r.pause.typed} / 20`);
  const kept = (x) => (x.kept ? 'yes' : x.all ? 'no: as all 20' : 'no: neither');
  row('  screen as x, x and the last 15 (screen z)', (r) => kept(r.pause),
    'yes', pz.kept && pz.z && pz.distinct);
  row('  second x to the program settled', (r) => ms(r.pause.ms, 0));
  if (P.heap) {
    const growth = P.heap[P.heap.length - 1][1] - P.heap[0][1];
    const kB = (b) => (b / 1024).toFixed(0) + ' kB';
    row(`JS heap over ${restarts} restarts (after 500)`, (r) => (r.heap
      ? `${kB(r.heap[0][1])} -> ${kB(r.heap[r.heap.length - 1][1])} (${growth >= 0 ? '+' : ''}${(growth / 1024).toFixed(1)} kB)`
      : ''), '<= +64 kB', growth <= GOAL.heap);
  }
  const errors = (file) => errorsOf.get(file) || [];
  row('errors on the console of its pages', (r) => String(errors(r.file).length), '0', errors(page).length === 0);

  console.log(`page:  PAGE  ${page}`);
  if (against) console.log(`       OTHER ${against}`);
  console.log(`${version}, ` +
    `load average ${require('os').loadavg().map((x) => x.toFixed(2)).join(' ')}, ` +
    `${new Date().toISOString().slice(0, 16).replace('T', ' ')} UTC, ` +
    `${rounds} rounds, ${((Date.now() - t0) / 1000).toFixed(0)} s`);
  console.log('times: median (p90, max); the goals are PAGE\'s');
  console.log();
  const head = ['figure', ...pages.map(([n]) => n), 'goal', ''];
  const w = head.map((h, i) => Math.max(h.length, ...table.map((r) => r[i].length)));
  const line = (r) => r.map((c, i) => c.padEnd(w[i])).join('  ').trimEnd();
  console.log(line(head));
  console.log('-'.repeat(w.reduce((a, b) => a + b + 2, 0)));
  table.forEach((r) => console.log(line(r)));
  for (const [name] of pages) {
    console.log();
    console.log(`${name}: files over http (gzip -9, brotli, uncompressed; who asked for them)`);
    for (const x of [...R[name].transfer.rows, ...R[name].transfer.apartRows]) {
      const n = (v, w) => String(v).padStart(w);
      console.log(`  ${x.f.padEnd(22)} ${n(x.gz, 7)} ${n(x.br, 7)} ${n(x.raw, 8)}  ${x.who}`);
    }
    if (name === 'PAGE' && !R[name].k56.all) {
      console.log(`${name}: after the 56 keys in one task the screen differs from the 56 typed one at a time:`);
      console.log(lib.diff(R[name].k56.oracleScreen, R[name].k56.screen).split('\n').map((l) => '  ' + l).join('\n'));
    }
    const errs = errors(R[name].file);
    if (errs.length) console.log(`${name}: console errors: ${errs.slice(0, 5).join(' | ')}`);
  }
  console.log();
  console.log(missed.length ? 'MISSED: ' + missed.join('; ') : 'every goal met');
  process.exit(missed.length ? 1 : 0);
})().catch((e) => { console.error(e && e.stack ? e.stack : e); process.exit(2); });
