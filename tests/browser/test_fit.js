// The screen on phones: inside the visual viewport on every load, upright and
// sideways, with the on-screen keys open or closed; sideways all 80 columns
// and 25 rows of it, unless that would make characters narrower than 6.5 px
// (then, as upright, a view of them: test_view.js);
// the keys as a keypad for thumbs, each at least 44x44 CSS px, leaving the
// screen two thirds of the height on a phone held sideways; pinch zoom
// allowed and changing nothing; the hint to turn the phone said once; and a
// larger default font making the text larger where the window has room.
'use strict';
const assert = require('assert');
const lib = require('./lib.js');

const PHONES = [[320, 568], [360, 740], [390, 844], [414, 896]];
const LOADS = 3;

// Where the screen's cells, the on-screen keys and the hint are.
function layout() {
  const vv = window.visualViewport;
  const rows = [...document.querySelectorAll('#screen .row')];
  const cell = (r, c) => {
    const range = document.createRange();
    range.setStart(rows[r].firstChild, c);
    range.setEnd(rows[r].firstChild, c + 1);
    return range.getBoundingClientRect();
  };
  // Cells shown outside the visible area, and cells the screen does not
  // show (a view panned away from them).
  const s = document.getElementById('screen').getBoundingClientRect();
  const outside = [];
  let hidden = 0;
  const within = (b, box) => b.left >= box.left - 0.5 && b.right <= box.right + 0.5 && b.top >= box.top - 0.5 &&
    b.bottom <= box.bottom + 0.5;
  const visible = { left: 0, top: 0, right: vv.width, bottom: vv.height };
  for (const r of [0, 24]) {
    for (let c = 0; c < 80; c++) {
      const b = cell(r, c);
      if (!within(b, s)) hidden++;
      else if (!within(b, visible)) outside.push([r + 1, c + 1]);
    }
  }
  if (!within(s, visible)) outside.push('the screen');
  const keys = {};
  for (const b of document.querySelectorAll('#keyrow button')) {
    const r = b.getBoundingClientRect();
    keys[b.dataset.key] = { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height };
  }
  const turn = document.getElementById('turn');
  return {
    outside, hidden, keys, keysOpen: document.getElementById('keys').open,
    screen: { top: s.top, bottom: s.bottom, left: s.left, right: s.right, height: s.height },
    view: { width: vv.width, height: vv.height },
    fontSize: parseFloat(getComputedStyle(document.getElementById('screen')).fontSize),
    charWidth: (cell(0, 79).right - cell(0, 0).left) / 80,
    turnShown: !!turn && !turn.hidden && turn.getBoundingClientRect().height > 0,
    turnInScreen: !!turn && document.getElementById('screen').contains(turn),
  };
}

const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

function checkKeypad(k, what) {
  const small = Object.entries(k).filter(([, b]) => b.width < 44 || b.height < 44).map(([n]) => n);
  assert.deepStrictEqual(small, [], `${what}: keys smaller than 44x44`);
  const centre = (b) => ({ x: (b.left + b.right) / 2, y: (b.top + b.bottom) / 2 });
  const near = (a, b) => Math.abs(a - b) < 2;
  // 7 8 9 / 4 5 6 / 1 2 3 / 0: rows top to bottom, columns left to right.
  for (const row of [['7', '8', '9'], ['4', '5', '6'], ['1', '2', '3']]) {
    assert.ok(near(centre(k[row[0]]).y, centre(k[row[2]]).y) && k[row[0]].right <= k[row[1]].left &&
      k[row[1]].right <= k[row[2]].left, `${what}: ${row.join(' ')} in one row`);
    assert.ok(near(k[row[0]].left, k['7'].left), `${what}: ${row[0]} under 7`);
  }
  assert.ok(k['7'].bottom <= k['4'].top && k['4'].bottom <= k['1'].top && k['1'].bottom <= k['0'].top &&
    near(k['0'].left, k['1'].left), `${what}: the keypad's rows in order, 0 at the bottom`);
  // The editing keys beside the keypad, the screen keys above it.
  for (const e of ['tab', 'shift-tab', 'backspace', 'del', 'enter']) {
    assert.ok(k[e].left >= k['2'].right - 1 && k[e].top >= k['7'].top - 1 && k[e].bottom <= k['0'].bottom + 1,
      `${what}: ${e} beside the keypad`);
  }
  for (const e of ['esc', 'f1', 'f2', 'f6', 'f7', 'pgup', 'pgdn']) {
    assert.ok(k[e].bottom <= k['7'].top, `${what}: ${e} above the keypad`);
  }
}

lib.run(async (browser) => {
  let turnSaid = 0;
  for (const [pw, ph] of PHONES) {
    for (const [width, height] of [[pw, ph], [ph, pw]]) {
      const portrait = height > width;
      for (let load = 0; load < LOADS; load++) {
        const page = await browser.newPage();
        await page.setViewport({ width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
        await page.goto('file://' + lib.pagePath());
        await page.evaluate(() => window.korvalen.ready);
        await frames(page);
        for (const open of [true, false]) {
          const what = `${width}x${height} load ${load + 1}, keys ${open ? 'open' : 'closed'}`;
          await page.evaluate((o) => { document.getElementById('keys').open = o; }, open);
          await frames(page);
          const g = await page.evaluate(layout);
          assert.strictEqual(g.keysOpen, open);
          assert.deepStrictEqual(g.outside, [], `${what}: cells outside the visible area (${JSON.stringify(g.view)})`);
          if (!portrait) assert.ok(g.hidden === 0 || g.charWidth >= 6.5, `${what}: ${g.hidden} cells not shown sideways`);
          if (open) {
            checkKeypad(g.keys, what);
            const over = Object.entries(g.keys).filter(([, b]) => b.top < g.screen.bottom && b.bottom > g.screen.top &&
              b.left < g.screen.right && b.right > g.screen.left).map(([n]) => n);
            assert.deepStrictEqual(over, [], `${what}: keys over the screen`);
            if (!portrait) {
              assert.ok(g.screen.height >= (2 / 3) * g.view.height,
                `${what}: the screen is ${g.screen.height} of ${g.view.height} px high`);
              const out = Object.entries(g.keys).filter(([, b]) => b.bottom > g.view.height + 0.5 || b.right > g.view.width + 0.5);
              assert.deepStrictEqual(out.map(([n]) => n), [], `${what}: keys off the screen`);
            }
          }
          if (g.turnShown) turnSaid++;
          assert.ok(!g.turnShown || portrait, `${what}: the hint to turn shown sideways`);
          assert.ok(!g.turnInScreen, `${what}: the hint is inside the screen`);
        }
        // Pinch zoom: allowed by the page, and the screen keeps its size.
        const meta = await page.evaluate(() => document.querySelector('meta[name=viewport]').content);
        assert.ok(!/user-scalable\s*=\s*(no|0)|maximum-scale\s*=\s*1(\.0*)?\b/.test(meta), `pinch zoom blocked: ${meta}`);
        const before = (await page.evaluate(layout)).fontSize;
        const cdp = await page.createCDPSession();
        await cdp.send('Emulation.setPageScaleFactor', { pageScaleFactor: 2.5 });
        await frames(page);
        await page.evaluate(() => window.dispatchEvent(new Event('resize')));
        await frames(page);
        assert.strictEqual((await page.evaluate(layout)).fontSize, before, `${width}x${height}: pinch zoom changed the text size`);
        await cdp.detach();
        await page.close();
      }
    }
  }
  // Turned and resized on one load: the fit follows every resize.
  const turning = await browser.newPage();
  await turning.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
  await turning.goto('file://' + lib.pagePath());
  await turning.evaluate(() => window.korvalen.ready);
  for (const [w, h] of [...PHONES, ...PHONES.map(([a, b]) => [b, a]), [390, 844]]) {
    await turning.setViewport({ width: w, height: h, isMobile: true, hasTouch: true });
    await frames(turning);
    const g = await turning.evaluate(layout);
    assert.deepStrictEqual(g.outside, [], `resized to ${w}x${h}: cells outside the visible area`);
    if (w > h) assert.ok(g.hidden === 0 || g.charWidth >= 6.5, `resized to ${w}x${h}: cells not shown sideways`);
    if (w > h) assert.ok(g.screen.height >= (2 / 3) * g.view.height, `resized to ${w}x${h}: the screen is too low`);
  }
  await turning.close();

  // Once on the first upright load, never again in the same browser.
  assert.strictEqual(turnSaid, 2, 'the hint to turn the phone is said once (keys open and closed on one load)');

  // A larger default font makes the text larger where the window has room,
  // and never pushes the screen out of a window without room.
  for (const [width, height, room] of [[2560, 1440, true], [800, 500, false]]) {
    const sizes = [];
    for (const standard of [16, 24]) {
      const page = await browser.newPage();
      await page.setViewport({ width, height });
      const cdp = await page.createCDPSession();
      await cdp.send('Page.enable');
      await cdp.send('Page.setFontSizes', { fontSizes: { standard, fixed: 13 } });
      await page.goto('file://' + lib.pagePath());
      await page.evaluate(() => window.korvalen.ready);
      await frames(page);
      const g = await page.evaluate(layout);
      assert.deepStrictEqual(g.outside, [], `${width}x${height}, font ${standard}px: cells outside`);
      sizes.push(g.fontSize);
      await page.close();
    }
    if (room) assert.ok(sizes[1] > sizes[0], `${width}x${height}: the default font changes nothing: ${sizes}`);
  }
});
