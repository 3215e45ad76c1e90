// Shared by the browser tests: headless Chromium from the system, the built
// page opened from its file, and key presses sent as real keyboard events.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');

const CHROMIUM = process.env.KORVALEN_CHROMIUM || '/usr/bin/chromium';

// Without what they need the tests are skipped, in one line that names what
// to install; ctest counts exit status 77 as skipped.
function skip(why) {
  console.log('skipped: ' + why);
  process.exit(77);
}
if (!fs.existsSync(CHROMIUM)) skip(CHROMIUM + ' not found (apt-get install chromium)');
let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (e) {
  skip('puppeteer-core not installed (sh tests/browser/setup.sh --install-only installs it)');
}

// How much slower than a quiet machine this one may be (a loaded CI runner):
// deadlines and the room left for a loaded machine are stretched by it.
const SLOWDOWN = Number(process.env.KORVALEN_TEST_SLOWDOWN) || 1;
// The default deadline of a wait on the page: it only ends a hang.
const TIMEOUT_MS = 30000;

// The release the build gives the program: ctest passes CMake's
// PROJECT_VERSION; a test run alone reads it from the same project().
const RELEASE = process.env.KORVALEN_RELEASE || /project\(korvalen\s+VERSION\s+([^\s)]+)/
  .exec(fs.readFileSync(path.join(__dirname, '..', '..', 'CMakeLists.txt'), 'utf8'))[1];

// The windows the page is tried in: phones held upright, one on its side, a desktop.
const SIZES = [[320, 568], [360, 640], [390, 844], [844, 390], [1280, 800]].map(([width, height]) => {
  const phone = width < 1000;
  return { name: `${width}x${height}`, width, height, isMobile: phone, hasTouch: phone };
});

// The page to test: the first argument, or the default build's copy.
function pagePath() {
  const p = process.argv[2] || path.join(__dirname, '..', '..', 'build', 'web-build', 'web', 'index.html');
  if (!fs.existsSync(p)) skip('no page at ' + p + ' (browser.setup builds it, with emscripten)');
  return path.resolve(p);
}

// opts.scrollBars: scroll bars drawn as in a desktop browser, which
// headless Chromium hides by default.
async function launch(opts = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'korvalen-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile];
  // Chromium refuses to run as root inside its sandbox.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM, headless: true, args, timeout: TIMEOUT_MS * SLOWDOWN, protocolTimeout: 180000 * SLOWDOWN,
    ignoreDefaultArgs: opts.scrollBars ? ['--hide-scrollbars'] : [],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A fresh page with the program's first screen drawn, from the file or from
// opts.url, in a new tab or opts.page, in a window opts.width by opts.height
// or as opts.viewport (puppeteer's). Errors on the page fail the test.
async function openPage(browser, opts = {}) {
  const page = opts.page || await browser.newPage();
  page.setDefaultTimeout(TIMEOUT_MS * SLOWDOWN);
  await page.setViewport(opts.viewport || { width: opts.width || 1000, height: opts.height || 700 });
  page.consoleErrors = [];
  page.on('console', (m) => { if (m.type() === 'error') page.consoleErrors.push(m.text()); });
  page.on('pageerror', (e) => { throw e; });
  await page.goto(opts.url || 'file://' + pagePath());
  await page.evaluate(() => window.korvalen.ready);
  return page;
}

// The page's folder over http on 127.0.0.1, as a static server would send it
// (gzip -9 when opts.gzip; cross-origin isolated when opts.isolated, so that
// performance.now() counts in 5 us steps, not 100). log: every request, with
// whether it was there, whether the service worker asked and the bytes of its
// body as sent. close() ends
// every connection too, so that the page is offline after it.
const TYPES = { '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml', '.png': 'image/png' };
async function serve(dir = path.dirname(pagePath()), opts = {}) {
  const http = require('http');
  const zlib = require('zlib');
  const log = [];
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).slice(1) || 'index.html';
    const file = path.join(dir, name);
    const ok = file.startsWith(dir + path.sep) && fs.existsSync(file);
    const entry = { name, ok, bySw: /\/sw\.js$/.test(req.headers.referer || ''), bytes: 0 };
    log.push(entry);
    if (!ok) {
      res.writeHead(404).end();
      return;
    }
    const headers = { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' };
    if (opts.isolated) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
    }
    let body = fs.readFileSync(file);
    if (opts.gzip && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      body = zlib.gzipSync(body, { level: 9 });
      headers['Content-Encoding'] = 'gzip';
    }
    entry.bytes = body.length;
    res.writeHead(200, headers);
    res.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    log,
    close: () => new Promise((resolve) => { server.close(resolve); server.closeAllConnections(); }),
  };
}

async function screen(page) {
  return page.evaluate(() => ({ rows: window.korvalen.rows(), cursor: window.korvalen.cursor(),
    ended: window.korvalen.ended() }));
}

async function settled(page) {
  await page.evaluate(() => window.korvalen.settled());
}

// Keys by the names puppeteer's keyboard knows, optionally after "Shift+",
// "Alt+" or "Control+", and the code the program must get for each: worked out here from
// the keyboard's layout, apart from the program's own tables.
const KEY_CODES = (() => {
  const t = {
    Escape: 0x011B, Enter: 0x1C0D, Backspace: 0x0E08, Tab: 0x0F09, 'Shift+Tab': 0x0F00, Delete: 0x5300,
    F1: 0x3B00, F2: 0x3C00, F6: 0x4000, F7: 0x4100, PageUp: 0x4900, PageDown: 0x5100,
    ArrowUp: 0x4800, ArrowLeft: 0x4B00, Home: 0x4700, Space: 0x3920, NumpadEnter: 0xE00D,
    'Control+a': 0x1E01, 'Control+s': 0x1F13, 'Control+z': 0x2C1A,
    // puppeteer's keypad has NumLock off; with Shift it types the digit.
    'Shift+Numpad2': 0x5032, 'Shift+Numpad1': 0x4F31,
  };
  '1234567890'.split('').forEach((d, i) => { t[d] = (0x02 + i) << 8 | d.charCodeAt(0); });
  // Keypad digits with NumLock on: their keypad scan codes.
  const pad = { 7: 0x47, 8: 0x48, 9: 0x49, 4: 0x4B, 5: 0x4C, 6: 0x4D, 1: 0x4F, 2: 0x50, 3: 0x51, 0: 0x52 };
  for (const d in pad) t['Numpad' + d] = pad[d] << 8 | String(d).charCodeAt(0);
  const rows = [['qwertyuiop', 0x10], ['asdfghjkl', 0x1E], ['zxcvbnm', 0x2C]];
  for (const [letters, first] of rows) {
    letters.split('').forEach((c, i) => {
      t[c] = (first + i) << 8 | c.charCodeAt(0);
      t['Shift+' + c.toUpperCase()] = (first + i) << 8 | c.toUpperCase().charCodeAt(0);
    });
  }
  t['.'] = 0x342E;
  t['/'] = 0x352F;
  return t;
})();

function keyCode(name) {
  if (!(name in KEY_CODES)) throw new Error('no code for key ' + name);
  return KEY_CODES[name];
}

async function press(page, name) {
  const mods = [];
  let key = name;
  for (;;) {
    const m = /^(Shift|Alt|Control)\+(.+)$/.exec(key);
    if (!m) break;
    mods.push(m[1]);
    key = m[2];
  }
  const pad = /^Numpad(\d)$/.exec(key);
  if (pad && mods.length === 0) {
    // puppeteer's keyboard sends the keypad with NumLock off; typed with it on,
    // a keypad digit is a digit.
    const cdp = page.korvalenCdp || (page.korvalenCdp = await page.createCDPSession());
    const ev = { code: key, key: pad[1], windowsVirtualKeyCode: 96 + Number(pad[1]), location: 3 };
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', text: pad[1], ...ev });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...ev });
    return;
  }
  for (const m of mods) await page.keyboard.down(m);
  await page.keyboard.press(key === 'Space' ? ' ' : key);
  for (const m of mods.reverse()) await page.keyboard.up(m);
}

// The screens a script leads to on the in-memory console (see
// script_screens.cpp). A step is a key name or names joined by ",".
function nativeScreens(helper, steps) {
  const { execFileSync } = require('child_process');
  const args = steps.map((s) => s.replace(/^~/, '').split(',').map((k) => keyCode(k).toString(16)).join(','));
  return JSON.parse(execFileSync(helper, args, { encoding: 'utf8' }));
}

function diff(want, got) {
  const lines = [];
  for (let r = 0; r < 25; r++) {
    if (want.rows[r] !== got.rows[r]) lines.push(`row ${r + 1}\n  want |${want.rows[r]}|\n  got  |${got.rows[r]}|`);
  }
  if (want.cursor.row !== got.cursor.row || want.cursor.col !== got.cursor.col)
    lines.push(`cursor want ${JSON.stringify(want.cursor)} got ${JSON.stringify(got.cursor)}`);
  if (want.ended !== got.ended) lines.push(`ended want ${want.ended} got ${got.ended}`);
  return lines.join('\n');
}

// Runs a test body with a browser, reporting failures with a non-zero status.
function run(body) {
  (async () => {
    const browser = await launch();
    try {
      await body(browser);
    } finally {
      await browser.close();
    }
  })().then(() => console.log('ok'), (e) => {
    console.error(e && e.stack ? e.stack : e);
    process.exit(1);
  });
}

// What the browser's copy puts on the clipboard for a selection of the
// screen's rows 1 to `last` (from 1), the selection cleared again.
function copyRows(page, last) {
  return page.evaluate((lastRow) => {
    const rows = document.querySelectorAll('#screen .row');
    const range = document.createRange();
    range.setStart(rows[0].firstChild, 0);
    range.setEnd(rows[lastRow - 1].firstChild, 80);
    const sel = document.getSelection();
    sel.removeAllRanges();
    sel.addRange(range);
    let data = null;
    const grab = (e) => { data = e.clipboardData.getData('text/plain'); };
    window.addEventListener('copy', grab);
    document.execCommand('copy');
    window.removeEventListener('copy', grab);
    sel.removeAllRanges();
    return data;
  }, last);
}

module.exports = {
  launch, openPage, serve, screen, settled, press, pagePath, copyRows, keyCode, nativeScreens, diff, run, SLOWDOWN, RELEASE, SIZES,
};
