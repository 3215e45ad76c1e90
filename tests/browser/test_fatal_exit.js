// A fatal exit in the page (a build whose memory release fails with
// insufficient memory): the message is written where the cursor stood, the
// rest of the screen is left as it was, the message also goes to the browser's
// console, and the page offers to start again.
'use strict';
const assert = require('assert');
const path = require('path');
const lib = require('./lib.js');

const MESSAGE = 'tape:  insuffcient memory';

lib.run(async (browser) => {
  process.argv[2] = path.join(path.dirname(lib.pagePath()), '..', 'web-fatal', 'index.html');
  const page = await lib.openPage(browser);
  for (let run = 1; run <= 2; run++) {
    const s = await lib.screen(page);
    assert.strictEqual(s.ended, true, `run ${run}: the program has ended`);
    // Line break first: the message is on row 2, from column 1.
    const want = Array(25).fill(' '.repeat(80));
    want[1] = MESSAGE.padEnd(80, ' ');
    assert.deepStrictEqual(s.rows, want, `run ${run}: the screen`);
    assert.deepStrictEqual(s.cursor, { row: 2, col: MESSAGE.length + 1 }, `run ${run}: the cursor`);
    assert.deepStrictEqual(page.consoleErrors, Array(run).fill('korvalen: ' + MESSAGE), `run ${run}: the console`);
    assert.strictEqual(await page.evaluate(() => !document.getElementById('ended').hidden), true,
      `run ${run}: the offer to start again`);
    // Starting again fails the same way.
    await lib.press(page, 'Enter');
    await lib.settled(page);
  }
});
