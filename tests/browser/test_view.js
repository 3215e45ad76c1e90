// The screen at a size that reads: the whole 80x25 grid where it fits with
// characters wide enough (a phone on its side, a desktop), otherwise a view
// of its cells at that size (a phone held upright, a window zoomed past what
// the grid fits). The view keeps the cursor in it through screens and help
// pages, pans with a swipe or the wheel over every cell of a help page, has
// its scroll bars (where a browser draws them) beside its cells, and its rows
// stay text to copy and to read. The ended page fits the window and
// shows no cursor. Browser zoom (a window fewer CSS px wide and high, more
// device px to each) makes characters larger.
'use strict';
const assert = require('assert');
const lib = require('./lib.js');

// Zoom as the browser does it: the same window, fewer CSS px, more device px
// to each.
const zoomed = (w, h, zoom) => ({ width: Math.floor(w / zoom), height: Math.floor(h / zoom), dpr: zoom, zoom });
const SIZES = [
  { width: 320, height: 568, dpr: 2, phone: true, whole: false },
  { width: 360, height: 640, dpr: 2, phone: true, whole: false },
  { width: 390, height: 844, dpr: 3, phone: true, whole: false },
  { width: 844, height: 390, dpr: 3, phone: true, whole: true },
  { width: 1280, height: 800, dpr: 1, zoom: 1, whole: true },
  { ...zoomed(1280, 800, 1.5), whole: false },
  { ...zoomed(1280, 800, 2), whole: false },
  { width: 2560, height: 1440, dpr: 1, zoom: 1, whole: true },
  { ...zoomed(2560, 1440, 1.5), whole: true },
  { ...zoomed(2560, 1440, 2), whole: true },
];

// Through the screens and their help pages: a step is a key, and whether a
// help page then shows, which is panned over whole.
const STEPS = [['1'], ['F1', 'help'], ['PageDown', 'help'], ['Escape'], ['2'], ['F1', 'help'], ['PageDown', 'help'],
  ['Escape'], ['9'], ['1'], ['Tab'], ['3'], ['0'], ['Enter']];

// Puts into the page what the test asks it: which cells the screen shows
// whole (a view is a rectangle: its columns and rows), the cells seen since
// the last clear, and where the cursor is.
function install() {
  const screen = document.getElementById('screen');
  const rows = [...screen.querySelectorAll('.row')];
  const cell = (r, c) => {
    const range = document.createRange();
    range.setStart(rows[r].firstChild, c);
    range.setEnd(rows[r].firstChild, c + 1);
    return range.getBoundingClientRect();
  };
  const within = (b, o, m = 0) => b.left >= o.left - 0.5 - m && b.right <= o.right + 0.5 + m &&
    b.top >= o.top - 0.5 - m && b.bottom <= o.bottom + 0.5 + m;
  const win = () => ({ left: 0, top: 0, right: window.visualViewport.width, bottom: window.visualViewport.height });
  const shown = () => {
    // The box the cells show in: the screen's, less its scroll bars.
    const outer = screen.getBoundingClientRect();
    const box = { left: outer.left, top: outer.top, right: outer.left + screen.clientWidth + 0.5,
      bottom: outer.top + screen.clientHeight + 0.5 };
    const cols = [];
    const rws = [];
    for (let c = 0; c < 80; c++) {
      const b = cell(0, c);
      if (b.left >= box.left - 0.5 && b.right <= box.right + 0.5) cols.push(c);
    }
    for (let r = 0; r < 25; r++) {
      const b = cell(r, 0);
      if (b.top >= box.top - 0.5 && b.bottom <= box.bottom + 0.5) rws.push(r);
    }
    return { box, outer, cols, rows: rws };
  };
  const seen = new Set();
  const note = () => {
    const s = shown();
    for (const r of s.rows) for (const c of s.cols) seen.add(r * 80 + c);
  };
  screen.addEventListener('scroll', note, { passive: true });
  window.view = {
    clearSeen() { seen.clear(); note(); },
    seen() { return seen.size; },
    scroll() {
      return [screen.scrollLeft, screen.scrollTop, screen.scrollWidth - screen.clientWidth,
        screen.scrollHeight - screen.clientHeight];
    },
    now() {
      const s = shown();
      const k = window.korvalen.cursor();
      const at = cell(k.row - 1, k.col - 1);
      const bar = document.getElementById('cursor').getBoundingClientRect();
      const ended = document.getElementById('ended').getBoundingClientRect();
      return {
        charWidth: (cell(0, 79).right - cell(0, 0).left) / 80,
        cols: s.cols.length,
        rows: s.rows.length,
        // The screen and its focus ring (2 px, 1 px out) inside the window.
        inWindow: within(s.outer, win(), -3),
        box: { left: s.outer.left, top: s.outer.top, width: s.outer.width, height: s.outer.height },
        cursorShown: within(at, s.box) && within(at, win()),
        bar: bar.width * bar.height > 0 && within(bar, s.box) && within(bar, win()),
        endedInWindow: ended.height > 0 && within(ended, win()),
        focus: document.activeElement === screen,
      };
    },
  };
}

const frames = (page, n = 2) => page.evaluate((k) => new Promise((resolve) => {
  const next = (i) => (i === 0 ? resolve() : requestAnimationFrame(() => next(i - 1)));
  next(k);
}), n);

// Waits until the view stops moving (a fling, a smooth wheel scroll).
async function still(page) {
  let last = null;
  for (let same = 0; same < 5;) {
    await frames(page, 1);
    const now = JSON.stringify(await page.evaluate(() => window.view.scroll()));
    same = now === last ? same + 1 : 0;
    last = now;
  }
  return JSON.parse(last);
}

// Drags the screen's content by dx, dy CSS px: a finger on a phone, the
// wheel with a mouse.
async function pan(page, size, dx, dy) {
  const { box } = await page.evaluate(() => window.view.now());
  const x = box.left + box.width / 2;
  const y = box.top + box.height / 2;
  if (size.phone) {
    const cdp = page.korvalenTouch || (page.korvalenTouch = await page.createCDPSession());
    const at = (f) => [{ x: x + dx * f, y: y + dy * f }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(0) });
    for (let i = 1; i <= 8; i++) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(i / 8) });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  } else {
    await page.mouse.move(x, y);
    await page.mouse.wheel({ deltaX: -dx, deltaY: -dy });
  }
  return still(page);
}

// Pans over the whole grid, row of views by row of views; how many of its
// 2000 cells were shown whole on the way.
async function panOver(page, size) {
  const { box } = await page.evaluate(() => window.view.now());
  const across = box.width / 2;
  const down = box.height / 2;
  await page.evaluate(() => window.view.clearSeen());
  // Whether the view has come to its edge in the direction of a pan (where
  // a user stops: a swipe on past it may go back a page).
  const atEdge = ([left, top, maxLeft, maxTop], dx, dy) =>
    (dx > 0 ? left <= 0 : dx < 0 ? left >= maxLeft - 1 : true) && (dy > 0 ? top <= 0 : dy < 0 ? top >= maxTop - 1 : true);
  // Pans by dx, dy up to the view's edge.
  const far = async (dx, dy) => {
    for (let i = 0, now = await still(page); i < 30 && !atEdge(now, dx, dy); i++) now = await pan(page, size, dx, dy);
  };
  // To the top left first, then across and down a half view at a time.
  await far(0, down);
  await far(across, 0);
  let dir = -1;
  for (let band = 0; band < 30; band++) {
    await far(dir * across, 0);
    dir = -dir;
    if (atEdge(await still(page), 0, -down)) break;
    await pan(page, size, 0, -down);
  }
  return page.evaluate(() => window.view.seen());
}

async function step(page, key) {
  await lib.press(page, key);
  await lib.settled(page);
  return page.evaluate(() => window.view.now());
}

// Everything above at one size; the characters' width in CSS px.
async function check(browser, size, bars) {
  const what = `${size.width}x${size.height}${size.zoom && size.zoom !== 1 ? ` (zoom ${size.zoom * 100} %)` : ''}` +
    (bars ? ', with scroll bars' : '');
  const page = await lib.openPage(browser, { viewport: { width: size.width, height: size.height,
    deviceScaleFactor: size.dpr, isMobile: !!size.phone, hasTouch: !!size.phone } });
  await frames(page);
  await page.evaluate(install);
  let g = await page.evaluate(() => window.view.now());
  const width = g.charWidth;
  console.log(`${what}: characters ${g.charWidth.toFixed(2)} CSS px, ${(g.charWidth * size.dpr).toFixed(2)} device px wide; ` +
    `${g.cols}x${g.rows} cells shown`);
  assert.ok(g.inWindow, `${what}: the screen is not inside the window: ${JSON.stringify(g.box)}`);
  if (size.whole) {
    assert.deepStrictEqual([g.cols, g.rows], [80, 25], `${what}: the grid is not whole`);
  } else {
    assert.ok(g.cols < 80 || g.rows < 25, `${what}: the grid is whole`);
    assert.ok(g.charWidth >= 6.5, `${what}: characters ${g.charWidth} px wide`);
  }

  // The cursor in the view on every screen and help page, even after the
  // view was panned away from it; every cell of a help page in reach.
  assert.ok(g.cursorShown && g.bar, `${what}: the first screen's cursor is not in view`);
  for (const [key, help] of STEPS) {
    g = await step(page, key);
    const at = `${what}, after ${key} (cursor ${JSON.stringify(await page.evaluate(() => window.korvalen.cursor()))})`;
    assert.ok(g.cursorShown && g.bar, `${at}: the cursor is not in view`);
    assert.ok(g.inWindow, `${at}: the screen is not inside the window`);
    if (size.whole) assert.deepStrictEqual([g.cols, g.rows], [80, 25], `${at}: the grid is not whole`);
    if (help && !size.whole) {
      const n = await panOver(page, size);
      assert.strictEqual(n, 2000, `${at}: ${n} of the help page's 2000 cells could be brought into view`);
      assert.ok((await page.evaluate(() => window.view.now())).focus, `${at}: the pan took the focus off the screen`);
    }
  }
  if (!size.whole) {
    // The view's rows are still the screen's text, to copy and to read.
    const text = {
      copied: await lib.copyRows(page, 25),
      inner: await page.evaluate(() => document.getElementById('screen').innerText.split('\n').slice(0, 25)),
    };
    const rows = (await lib.screen(page)).rows;
    assert.strictEqual(text.copied, rows.map((r) => r.trimEnd()).join('\n'), `${what}: the copied rows`);
    assert.deepStrictEqual(text.inner, rows, `${what}: the screen's text is not its rows`);
  }

  // Esc on the results ends the program: the ended page inside the window,
  // the grid whole where it was, and no cursor; started again, a cursor.
  g = await step(page, 'Escape');
  assert.ok(await page.evaluate(() => window.korvalen.ended()), `${what}: Esc did not end`);
  await frames(page);
  g = await page.evaluate(() => window.view.now());
  assert.ok(g.inWindow, `${what}, ended: the screen is not inside the window: ${JSON.stringify(g.box)}`);
  assert.ok(g.endedInWindow, `${what}, ended: the offer to start again is not inside the window`);
  if (size.whole) assert.deepStrictEqual([g.cols, g.rows], [80, 25], `${what}, ended: the grid is not whole`);
  assert.ok(!g.bar, `${what}, ended: a cursor shows`);
  g = await step(page, 'Enter');
  assert.ok(g.bar && g.cursorShown && g.inWindow, `${what}, started again: no cursor, or the screen outside`);
  assert.deepStrictEqual(page.consoleErrors, [], what);
  await page.close();
  return width;
}

lib.run(async (browser) => {
  const widths = [];
  for (const size of SIZES) widths.push(await check(browser, size));
  // Zoom makes characters larger, in device px, than at 100 %.
  for (const w of [1280, 2560]) {
    const px = (zoom) => {
      const i = SIZES.findIndex((s) => s.width === Math.floor(w / zoom) && s.zoom === zoom);
      return widths[i] * zoom;
    };
    for (const zoom of [1.5, 2]) {
      assert.ok(px(zoom) > px(1), `${w} px wide, zoom ${zoom * 100} %: characters ${px(zoom)} device px wide, ` +
        `${px(1)} at 100 %`);
    }
  }
  // As a desktop browser draws them, the view's scroll bars beside its
  // cells, not over them.
  const drawn = await lib.launch({ scrollBars: true });
  try {
    for (const size of SIZES.filter((s) => s.zoom > 1 && !s.whole)) await check(drawn, size, true);
  } finally {
    await drawn.close();
  }
});
