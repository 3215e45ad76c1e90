// The typical run in the page, row for row: device, who picks, combination 9,
// the run time 2:45, the results, and the keys of the results screen.
'use strict';
const assert = require('assert');
const lib = require('./lib.js');

const BANNER = 'kor@korvalen.test                  ' + ('korvalen ' + lib.RELEASE).padEnd(29) + 'free to copy/use';

// A screen as its non-blank rows (row number: text), every other row blank.
function expectScreen(s, rows, cursor, what) {
  for (let r = 1; r <= 25; r++) {
    const want = (rows[r] || '').padEnd(80, ' ');
    assert.strictEqual(s.rows[r - 1], want, `${what}: row ${r}`);
  }
  assert.deepStrictEqual(s.cursor, cursor, `${what}: cursor`);
}

async function step(page, keys) {
  for (const k of keys) {
    await lib.press(page, k);
    await lib.settled(page);
  }
  return lib.screen(page);
}

const SCREEN_J = {
  1: BANNER, 2: 'esc-exit', 8: '               i will record on a ...',
  10: '                 1 -- vcr (videocasette recorder)',
  11: '                 3 -- other device (dvd, cd, reel-to-reel, etc.)',
};
const SCREEN_D_KEYS = 'esc-exit  f6-change recording speeds  f7-prev scrn  f2-start over';
const MAXIMA = {
  13: '='.repeat(80),
  17: '                  EXACT SLP speed maximum recording time =  6:09',
  19: '                   EXACT SP speed maximum recording time =  2:03',
};

lib.run(async (browser) => {
  const page = await lib.openPage(browser);
  let s = await lib.screen(page);
  expectScreen(s, SCREEN_J, { row: 11, col: 65 }, 'screen j');
  assert.strictEqual(s.ended, false);

  s = await step(page, ['1']);
  expectScreen(s, {
    1: BANNER, 2: 'esc-exit  f1-help  f7-prev scrn  f2-start over',
    5: '                                puzzled?  hit f1',
    8: '                    1 -- computer will pick recording speeds',
    9: '                    2 -- user will pick recording speeds',
    11: '                            enter number (1 or 2):',
  }, { row: 11, col: 53 }, 'screen z');

  s = await step(page, ['2']);
  assert.strictEqual(s.rows[7].trimEnd(), '                  i will use a standard (t-120) videocasette', 'screen a');
  assert.strictEqual(s.rows[10].slice(56).trimEnd(), '7 - exact sp & lp', 'screen a');
  assert.deepStrictEqual(s.cursor, { row: 16, col: 39 });

  s = await step(page, ['9']);
  const runTime = (h, m) => `               is ${h}  hours and ${m} minutes.  <hit enter>`;
  expectScreen(s, {
    1: BANNER, 2: SCREEN_D_KEYS, 5: '               the total run time of the program i want to record',
    6: runTime(' ', '  '), ...MAXIMA,
  }, { row: 6, col: 19 }, 'screen d');

  s = await step(page, ['2', 'Tab', '4', '5']);
  expectScreen(s, {
    1: BANNER, 2: SCREEN_D_KEYS, 5: '               the total run time of the program i want to record',
    6: runTime('2', '45'), ...MAXIMA,
  }, { row: 6, col: 33 }, 'screen d typed');

  s = await step(page, ['Enter']);
  const RESULTS = {
    1: BANNER, 2: 'esc-exit  f6-chg recording speeds  f7-do another  f7-prev scrn  f2-start over',
    6: '                          EXACT SLP speed recording time =  1:03',
    8: '                           EXACT SP speed recording time =  1:42',
    15: '                            program total recording time =  2:45', ...MAXIMA,
  };
  expectScreen(s, RESULTS, { row: 19, col: 65 }, 'results');

  // F7: another programme with the same speeds.
  s = await step(page, ['F7']);
  expectScreen(s, {
    1: BANNER, 2: SCREEN_D_KEYS, 5: '               the total run time of the program i want to record',
    6: runTime(' ', '  '), ...MAXIMA,
  }, { row: 6, col: 19 }, 'F7 from the results');
  // F6: other speeds, on screen a.
  s = await step(page, ['2', 'Tab', '4', '5', 'Enter', 'F6']);
  assert.strictEqual(s.rows[15].trimEnd(), '                  enter number (0-9):', 'F6 leads to screen a');
  // F2: start over.
  s = await step(page, ['F2']);
  expectScreen(s, SCREEN_J, { row: 11, col: 65 }, 'F2 starts over');
  // Esc: a blank screen, the cursor at the top left, and the program ended.
  s = await step(page, ['Escape']);
  expectScreen(s, {}, { row: 1, col: 1 }, 'after Esc');
  assert.strictEqual(s.ended, true);
  assert.deepStrictEqual(page.consoleErrors, []);
});
