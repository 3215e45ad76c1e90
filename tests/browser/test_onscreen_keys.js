// The on-screen keys under the screen, for touch screens: each of them, tapped,
// does what its key does on the keyboard (held against the in-memory
// console), and the screen keeps the keyboard's focus.
'use strict';
const assert = require('assert');
const lib = require('./lib.js');

// The on-screen keys and the keyboard keys they stand for.
const KEYS = {
  esc: 'Escape', f1: 'F1', f2: 'F2', f6: 'F6', f7: 'F7', pgup: 'PageUp', pgdn: 'PageDown', tab: 'Tab',
  'shift-tab': 'Shift+Tab', backspace: 'Backspace', del: 'Delete', enter: 'Enter',
  1: '1', 2: '2', 3: '3', 4: '4', 5: '5', 6: '6', 7: '7', 8: '8', 9: '9', 0: '0',
};

const SCRIPT = ('1 f1 pgdn pgdn pgup esc 2 9 2 tab 4 5 enter f7 1 shift-tab 3 tab 0 del backspace 6 tab ' +
  'tab 7 enter f6 0 8 tab 3 0 enter f2 3 4 tab 0 0 enter f7 esc').split(' ');

lib.run(async (browser) => {
  // A phone held sideways: touch, no keyboard.
  const page = await browser.newPage();
  await page.setViewport({ width: 844, height: 390, isMobile: true, hasTouch: true });
  page.consoleErrors = [];
  page.on('console', (m) => { if (m.type() === 'error') page.consoleErrors.push(m.text()); });
  await page.goto('file://' + lib.pagePath());
  await page.evaluate(() => window.korvalen.ready);

  const shown = await page.evaluate(() => [...document.querySelectorAll('#keyrow button')]
    .filter((b) => b.getBoundingClientRect().height > 0).map((b) => b.dataset.key));
  assert.deepStrictEqual(shown.sort(), Object.keys(KEYS).sort(), 'the on-screen keys, open on a touch screen');
  for (const label of Object.keys(KEYS)) assert.ok(SCRIPT.includes(label), `the script taps ${label}`);

  const want = lib.nativeScreens(process.argv[3], SCRIPT.map((k) => KEYS[k]));
  const got = [await lib.screen(page)];
  for (const label of SCRIPT) {
    await page.tap(`#keyrow button[data-key="${label}"]`);
    await lib.settled(page);
    got.push(await lib.screen(page));
    assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'screen', `focus after ${label}`);
  }
  assert.strictEqual(got.length, want.length);
  for (let i = 0; i < want.length; i++) {
    const d = lib.diff(want[i], got[i]);
    assert.ok(!d, `after tapping ${i === 0 ? 'nothing' : SCRIPT[i - 1]} (tap ${i}):\n${d}`);
  }
  assert.strictEqual(got[got.length - 1].ended, true);
  // Tapping a key of the ended program starts it again.
  await page.tap('#keyrow button[data-key="enter"]');
  await lib.settled(page);
  assert.deepStrictEqual(await lib.screen(page), got[0]);
  assert.deepStrictEqual(page.consoleErrors, []);
});
