// Esc ends the program as in the terminal: a blank screen with the cursor at
// row 1, column 1. The page then offers to start again, outside the screen,
// by Enter or by a tap; the new run starts from the first screen.
'use strict';
const assert = require('assert');
const lib = require('./lib.js');

async function keys(page, names) {
  for (const k of names) {
    await lib.press(page, k);
    await lib.settled(page);
  }
  return lib.screen(page);
}

async function offer(page) {
  return page.evaluate(() => {
    const el = document.getElementById('ended');
    return { shown: !el.hidden && el.getBoundingClientRect().height > 0,
      insideScreen: document.getElementById('screen').contains(el) };
  });
}

function assertEnded(s, what) {
  assert.strictEqual(s.ended, true, what);
  assert.deepStrictEqual(s.rows, Array(25).fill(' '.repeat(80)), what + ': screen not blank');
  assert.deepStrictEqual(s.cursor, { row: 1, col: 1 }, what);
}

lib.run(async (browser) => {
  const page = await lib.openPage(browser);
  const first = await lib.screen(page);
  assert.deepStrictEqual(await offer(page), { shown: false, insideScreen: false });

  // Esc on the first screen.
  assertEnded(await keys(page, ['Escape']), 'Esc on screen j');
  assert.deepStrictEqual(await offer(page), { shown: true, insideScreen: false });
  // Keys of the ended program do nothing; only Enter starts again.
  assertEnded(await keys(page, ['1', 'F2', 'Escape']), 'keys after the end');

  let s = await keys(page, ['Enter']);
  assert.strictEqual(s.ended, false);
  assert.deepStrictEqual(s, first, 'Enter starts again at the first screen');
  assert.deepStrictEqual(await offer(page), { shown: false, insideScreen: false });

  // The new run is a whole program: on to the run-time screen, then out again.
  s = await keys(page, ['1', '2', '9', '1']);
  assert.strictEqual(s.rows[5].trimEnd(), '               is 1  hours and    minutes.  <hit enter>');
  assertEnded(await keys(page, ['Escape']), 'Esc on screen d');

  // A tap on the offer starts again too.
  await page.click('#again');
  await lib.settled(page);
  assert.deepStrictEqual(await lib.screen(page), first, 'the tap starts again at the first screen');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'screen', 'the keys go to the screen again');
  s = await keys(page, ['3']);
  assert.strictEqual(s.rows[1].trimEnd(), 'esc-exit  f7-prev scrn  f2-start over',
    'a key typed after the tap reaches the program');
  assert.strictEqual(s.ended, false);
  assert.deepStrictEqual(page.consoleErrors, [], 'a normal exit writes nothing to the console');
});
