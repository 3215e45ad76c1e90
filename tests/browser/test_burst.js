// Keys that come in one task while the program just waits for the next one,
// none of them refused, all act, each in turn, as the terminal takes a burst
// in one write: a whole run of 56 keys ends where the in-memory console ends.
'use strict';
const assert = require('assert');
const lib = require('./lib.js');

// A plan, then three more from the results screen's F7 and one after F6:
// every screen on the way depends on the keys before it.
const RUN = ['129', '02\t45\r', 'F7', '1\t30\r', 'F6', '3', '01\t40\r', '04\t10\r', '03\t20\r',
  'F7', '02\t50\r', 'F7', '01\t15\r', 'F7', '03\t05\r'];
const NAMES = { '\t': 'Tab', '\r': 'Enter' };
const KEYS = RUN.flatMap((part) => (/^F\d$/.test(part) ? [part] : [...part].map((c) => NAMES[c] || c)));

lib.run(async (browser) => {
  assert.strictEqual(KEYS.length, 56);
  const want = lib.nativeScreens(process.argv[3], [KEYS.join(',')]);
  assert.ok(!want.some((s) => s.rows.some((r) => r.includes('tape:'))), 'the script has a refused key');
  const page = await lib.openPage(browser);
  await page.bringToFront();
  const taken = await page.evaluate((keys) => {
    const code = (k) => (/^\d$/.test(k) ? 'Digit' + k : k);
    let n = 0;
    for (const k of keys) {
      const e = new KeyboardEvent('keydown', { key: k, code: code(k), bubbles: true, cancelable: true });
      document.activeElement.dispatchEvent(e);
      if (e.defaultPrevented) n++;
    }
    return n;
  }, KEYS);
  assert.strictEqual(taken, 56, 'keys the page took');
  // Nothing paused: the program waits again by the end of the task.
  const settledAtOnce = await page.evaluate(() => Promise.race([
    window.korvalen.settled().then(() => true), new Promise((r) => setTimeout(() => r(false), 0))]));
  assert.ok(settledAtOnce, 'the page still works off keys after the task');
  const d = lib.diff(want[want.length - 1], await lib.screen(page));
  assert.ok(!d, `after 56 keys in one task:\n${d}`);
  assert.deepStrictEqual(page.consoleErrors, []);
  await page.close();
});
