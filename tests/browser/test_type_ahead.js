// Keys typed while a message pauses wait as in the terminal: at most 15, the
// oldest dropped. A refused key held down stops being worked off soon after
// it is let go, and keys typed during one pause lead where the terminal's do.
'use strict';
const assert = require('assert');
const lib = require('./lib.js');

const TICK_MS = 86400000 / 1573040;
const TYPE_AHEAD = 15;

lib.run(async (browser) => {
  // Screen b: F1 is refused there, with the message and its pause; a 5 goes
  // into the hours field at row 12, column 31.
  const page = await lib.openPage(browser);
  await page.bringToFront();
  await lib.press(page, '3');
  await lib.settled(page);
  const cdp = await page.createCDPSession();
  const f1 = { key: 'F1', code: 'F1', windowsVirtualKeyCode: 112 };
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...f1 });
  // Held for 3 s at the usual 30 repeats a second.
  const start = Date.now();
  for (let i = 1; Date.now() - start < 3000; i++) {
    await new Promise((r) => setTimeout(r, Math.max(0, start + i * 33 - Date.now())));
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', autoRepeat: true, ...f1 });
  }
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...f1 });
  const released = Date.now();
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: '5', code: 'Digit5', text: '5', windowsVirtualKeyCode: 53 });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: '5', code: 'Digit5', windowsVirtualKeyCode: 53 });
  await page.waitForFunction(() => window.korvalen.rows()[11][30] === '5', { timeout: 20000 * lib.SLOWDOWN, polling: 5 });
  const took = Date.now() - released;
  console.log(`the 5 shows ${took} ms after the key held 3 s was let go`);
  // At most 15 pauses of at most two ticks each, and some room (more on a
  // loaded machine).
  assert.ok(took <= TYPE_AHEAD * 2 * TICK_MS + 400 * lib.SLOWDOWN, `the 5 took ${took} ms: more than ${TYPE_AHEAD} keys waited`);
  // But the keys typed ahead are not thrown away either.
  assert.ok(took >= (TYPE_AHEAD - 3) * TICK_MS, `the 5 took ${took} ms: fewer than ${TYPE_AHEAD} keys waited`);
  await cdp.detach();
  await page.close();

  // On screen j a refused x, then during its pause 20 keys: the first 5 of
  // them (a 3 among them, which would lead to screen b) are dropped, the
  // last 15 are worked off, ending with a 1 that leads to screen z.
  const during = ['3', 'x', 'x', 'x', 'x', ...Array(14).fill('x'), '1'];
  const codes = { x: 'KeyX', 1: 'Digit1', 3: 'Digit3' };
  const want = lib.nativeScreens(process.argv[3], ['x', ['x', ...during.slice(-TYPE_AHEAD)].join(',')]);
  const p2 = await lib.openPage(browser);
  await p2.bringToFront();
  await lib.press(p2, 'x');
  await lib.settled(p2);
  await p2.evaluate((keys, codes) => {
    // Typed the moment the blink blanks the message line, all in its pause.
    const row = document.querySelectorAll('#screen .row')[12];
    const obs = new MutationObserver(() => {
      if (row.textContent.trim() !== '') return;
      obs.disconnect();
      for (const k of keys) {
        document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: k, code: codes[k], bubbles: true, cancelable: true }));
      }
    });
    obs.observe(row, { childList: true, characterData: true, subtree: true });
  }, during, codes);
  await lib.press(p2, 'x');
  await p2.waitForFunction(() => window.korvalen.rows()[1].startsWith('esc-exit  f1-help'), { timeout: 10000 * lib.SLOWDOWN });
  await lib.settled(p2);
  const d = lib.diff(want[want.length - 1], await lib.screen(p2));
  assert.ok(!d, `after x and 20 keys in its pause:\n${d}`);
  assert.deepStrictEqual(p2.consoleErrors, []);
});
