// Keys no screen of the program takes stay the browser's: their keydown is
// not stopped and the program never sees them. Ctrl-F6 moves the focus out of
// the screen, as the line under it says while it has the focus; a click on
// the screen brings the focus, and the keys, back.
'use strict';
const assert = require('assert');
const lib = require('./lib.js');

const KEPT = ['F3', 'F4', 'F5', 'F8', 'F9', 'F10', 'F11', 'F12', 'Shift+F10', 'Shift+F6', 'Shift+F1', 'Shift+Delete',
  'Alt+ArrowLeft', 'Alt+Home', 'Alt+d', 'Alt+f', 'Alt+x', 'Alt+F7', 'Alt+1', 'Meta+a', 'Control+r', 'Control+l',
  'Control+Shift+Tab', 'Control+PageDown'];

async function pressNamed(page, name) {
  const parts = name.split('+');
  const key = parts.pop();
  for (const m of parts) await page.keyboard.down(m);
  await page.keyboard.press(key);
  for (const m of parts.reverse()) await page.keyboard.up(m);
}

async function focusState(page) {
  return page.evaluate(() => {
    const line = document.getElementById('focusline');
    return { focus: document.activeElement.id || document.activeElement.tagName.toLowerCase(),
      line: getComputedStyle(line).visibility === 'visible' && line.getBoundingClientRect().height > 0 ? line.textContent : '' };
  });
}

lib.run(async (browser) => {
  const page = await lib.openPage(browser);
  // A key's browser action may take the page away (F5 reloads it): the page
  // is opened again then, and the key counted as the browser's.
  const watch = () => page.evaluate(() => {
    window.seen = [];
    window.addEventListener('keydown', (e) => window.seen.push({ key: e.key, prevented: e.defaultPrevented }));
    return performance.timeOrigin;
  });
  let origin = await watch();
  let reloads = 0;
  const first = await lib.screen(page);
  for (const name of KEPT) {
    // Through the document as the page sees it, the program's own listener
    // included: a key taken would be stopped.
    await pressNamed(page, name);
    await new Promise((r) => setTimeout(r, 30));
    await page.evaluate(() => window.korvalen && window.korvalen.ready);
    const now = await page.evaluate(() => performance.timeOrigin);
    if (now !== origin) {
      origin = await watch();
      reloads++;
      continue;
    }
    await lib.settled(page);
    const seen = await page.evaluate(() => { const s = window.seen; window.seen = []; return s; });
    const down = seen.filter((e) => !['Shift', 'Alt', 'Control', 'Meta'].includes(e.key));
    assert.ok(down.length >= 1, `${name}: no keydown reached the page`);
    assert.ok(down.every((e) => !e.prevented), `${name}: the browser's action was stopped`);
    const d = lib.diff(first, await lib.screen(page));
    assert.ok(!d, `${name} reached the program:\n${d}`);
  }

  console.log(`${KEPT.length} browser keys, ${reloads} of them reloaded the page`);
  assert.ok(reloads < KEPT.length / 2, 'the keys were not seen');

  // The way out of the screen, said under it while it has the focus.
  await page.click('#screen');
  let f = await focusState(page);
  assert.strictEqual(f.focus, 'screen');
  assert.match(f.line, /Ctrl-F6/, 'the line under the screen names the key out');
  await pressNamed(page, 'Control+F6');
  f = await focusState(page);
  assert.notStrictEqual(f.focus, 'screen', 'Ctrl-F6 left the focus on the screen');
  assert.strictEqual(f.line, '', 'the line shows without the focus on the screen');
  // Out of the screen the keys are the browser's: Tab moves on, a digit
  // reaches nothing.
  await page.keyboard.press('1');
  await lib.settled(page);
  assert.strictEqual(lib.diff(first, await lib.screen(page)), '', 'a key outside the screen reached the program');
  await page.keyboard.press('Tab');
  assert.notStrictEqual((await focusState(page)).focus, 'screen');
  // A click on the screen: the focus and the keys are back. Opening the
  // on-screen keys with a click leaves them there.
  await page.click('#screen');
  assert.strictEqual((await focusState(page)).focus, 'screen');
  await page.click('#keys summary');
  assert.strictEqual(await page.evaluate(() => document.getElementById('keys').open), true);
  assert.strictEqual((await focusState(page)).focus, 'screen', 'a click on "on-screen keys" took the focus');
  await lib.press(page, '1');
  await lib.settled(page);
  assert.match((await lib.screen(page)).rows[1], /^esc-exit {2}f1-help/, 'the 1 after the click did not reach the program');
  assert.deepStrictEqual(page.consoleErrors, []);
});
