// The keys the program takes do only what the program does with them: the
// browser's own action (help for F1, caret browsing for F7, focus moving for
// Tab, going back for Backspace, scrolling for the page keys) is stopped,
// while the browser keeps its shortcuts.
'use strict';
const assert = require('assert');
const lib = require('./lib.js');

const TAKEN = ['F1', 'F7', 'Tab', 'Shift+Tab', 'Backspace', 'Delete', 'Enter', 'F2', 'F6', 'PageUp', 'PageDown',
  'Space', 'ArrowUp', 'Home', 'Control+a', '1', 'Escape'];
const KEPT = [['c', 'Control'], ['f', 'Control'], ['Shift', null]];

lib.run(async (browser) => {
  const start = await browser.newPage();
  await start.goto('about:blank');
  await start.close();
  const page = await lib.openPage(browser);
  const url = page.url();
  const historyLength = await page.evaluate(() => history.length);
  const targets = (await browser.pages()).length;
  await page.evaluate(() => {
    // Room to scroll, so the page keys would move the page if not stopped.
    document.body.style.minHeight = '400vh';
    window.seen = [];
    window.addEventListener('keydown', (e) => window.seen.push(e), true);
  });
  for (const name of TAKEN) {
    await lib.press(page, name);
    await lib.settled(page);
    const r = await page.evaluate(() => {
      const e = window.seen[window.seen.length - 1];
      window.seen = [];
      return { prevented: e && e.defaultPrevented, focus: document.activeElement.id, scroll: window.scrollY };
    });
    assert.strictEqual(r.prevented, true, `${name}: the browser's action was not stopped`);
    assert.strictEqual(r.focus, 'screen', `${name}: the focus left the screen`);
    assert.strictEqual(r.scroll, 0, `${name}: the page scrolled`);
  }
  for (const [key, modifier] of KEPT) {
    if (modifier) await page.keyboard.down(modifier);
    await page.keyboard.press(key);
    if (modifier) await page.keyboard.up(modifier);
    const prevented = await page.evaluate(() => window.seen.pop().defaultPrevented);
    assert.strictEqual(prevented, false, `${modifier ? modifier + '+' : ''}${key} should stay the browser's`);
  }
  assert.strictEqual(page.url(), url, 'the page went elsewhere');
  assert.strictEqual(await page.evaluate(() => history.length), historyLength);
  assert.strictEqual((await browser.pages()).length, targets, 'a window opened');
  // Esc came last: it ended the program.
  assert.strictEqual(await page.evaluate(() => window.korvalen.ended()), true);
});
