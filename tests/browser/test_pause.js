// The error-line pause in the page: the blanked line is shown for as long as
// in the terminal (until the clock of 18.2 ticks a second has moved on by two
// ticks: 55 to 110 ms), and the page keeps running meanwhile (frames are
// drawn, the blank is painted).
'use strict';
const assert = require('assert');
const lib = require('./lib.js');

const ROUNDS = 12;
const TICK_MS = 86400000 / 1573040;

lib.run(async (browser) => {
  const page = await lib.openPage(browser);
  await page.bringToFront();
  await lib.press(page, 'x');
  await lib.settled(page);
  const message = (await lib.screen(page)).rows[12];
  assert.strictEqual(message.trimEnd(), 'tape:  enter 1, 3, or esc');

  await page.evaluate(() => {
    window.blinks = [];
    const row = document.querySelectorAll('#screen .row')[12];
    let current = null;
    new MutationObserver(() => {
      const now = performance.now();
      if (row.textContent.trim() === '') {
        current = { blank: now, frames: 0 };
        const count = () => {
          if (current && current.shown === undefined) {
            current.frames++;
            requestAnimationFrame(count);
          }
        };
        requestAnimationFrame(count);
      } else if (current) {
        current.shown = now;
        window.blinks.push(current);
        current = null;
      }
    }).observe(row, { childList: true, characterData: true, subtree: true });
  });
  for (let i = 0; i < ROUNDS; i++) {
    await lib.press(page, 'x');
    await lib.settled(page);
  }
  const blinks = await page.evaluate(() => window.blinks);
  assert.strictEqual(blinks.length, ROUNDS, 'every refused key blanks the line and writes the message again');
  assert.strictEqual((await lib.screen(page)).rows[12], message);
  const lengths = blinks.map((b) => b.shown - b.blank);
  console.log('pause lengths (ms):', lengths.map((l) => l.toFixed(1)).join(' '));
  for (const [i, b] of blinks.entries()) {
    // Two tick boundaries must pass; the first may come at once.
    assert.ok(b.shown - b.blank >= TICK_MS - 1, `pause ${i} too short: ${(b.shown - b.blank).toFixed(1)} ms`);
    // Two tick periods, and room for a loaded machine.
    assert.ok(b.shown - b.blank <= 2 * TICK_MS + 150 * lib.SLOWDOWN, `pause ${i} too long: ${(b.shown - b.blank).toFixed(1)} ms`);
    assert.ok(b.frames >= 1, `pause ${i}: no frame drawn during the pause, the page froze`);
  }
  const mean = lengths.reduce((a, b) => a + b, 0) / lengths.length;
  // Spread over a tick period, they average about one and a half ticks.
  assert.ok(mean > TICK_MS && mean < 2 * TICK_MS + 50 * lib.SLOWDOWN, `mean pause ${mean.toFixed(1)} ms`);
});
