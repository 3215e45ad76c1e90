// Small things of the page: a focus ring that shows (at least 3:1 against
// what is around it), rows copied without the blanks that pad them to 80
// columns, and with JavaScript off no cursor drawn over the page's words.
'use strict';
const assert = require('assert');
const lib = require('./lib.js');

function luminance(css) {
  const [r, g, b] = css.match(/[\d.]+/g).slice(0, 3).map(Number).map((v) => {
    const c = v / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
const contrast = (a, b) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};

lib.run(async (browser) => {
  const page = await lib.openPage(browser);
  // Focus by the keyboard: out with Ctrl-F6, back with Shift-Tab.
  await page.keyboard.down('Control');
  await page.keyboard.press('F6');
  await page.keyboard.up('Control');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  const ring = await page.evaluate(() => {
    const s = document.getElementById('screen');
    const c = getComputedStyle(s);
    return { focus: document.activeElement === s, visible: s.matches(':focus-visible'), style: c.outlineStyle,
      width: parseFloat(c.outlineWidth), colour: c.outlineColor,
      around: getComputedStyle(document.body).backgroundColor, inside: c.backgroundColor };
  });
  assert.ok(ring.focus && ring.visible, 'the screen has the keyboard focus');
  assert.ok(ring.style !== 'none' && ring.width >= 1, `no focus ring: ${JSON.stringify(ring)}`);
  for (const against of [ring.around, ring.inside]) {
    const k = contrast(ring.colour, against);
    assert.ok(k >= 3, `focus ring ${ring.colour} on ${against}: ${k.toFixed(2)}:1`);
  }

  // Copying rows 1 to 3 of the first screen.
  const copied = await lib.copyRows(page, 3);
  const rows = (await lib.screen(page)).rows;
  assert.strictEqual(copied, rows.slice(0, 3).map((r) => r.trimEnd()).join('\n'), 'the copied rows');

  // A paste is one refused key, as in the terminal: the message, once.
  await page.evaluate(() => {
    window.drawn = 0;
    const row = document.querySelectorAll('#screen .row')[12];
    new MutationObserver(() => { if (row.textContent.trim()) window.drawn++; }).observe(row, { childList: true, characterData: true, subtree: true });
    const data = new DataTransfer();
    data.setData('text/plain', '1\n3\n');
    document.getElementById('screen').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await page.waitForFunction(() => window.korvalen.rows()[12].trim() !== '', { timeout: 5000 * lib.SLOWDOWN });
  await lib.settled(page);
  const pasted = await lib.screen(page);
  assert.strictEqual(pasted.rows[12].trimEnd(), 'tape:  enter 1, 3, or esc', 'a paste is a refused key');
  assert.deepStrictEqual(pasted.rows.slice(0, 12), rows.slice(0, 12), 'the paste typed into the screen');
  assert.strictEqual(await page.evaluate(() => window.drawn), 1, 'a paste is one key');
  await page.close();

  // With JavaScript off: the words, and no cursor bar across them.
  const off = await browser.newPage();
  await off.setJavaScriptEnabled(false);
  await off.goto('file://' + lib.pagePath());
  const noscript = await off.evaluate(() => {
    const cur = document.getElementById('cursor').getBoundingClientRect();
    return { cursor: cur.width * cur.height, text: document.body.innerText };
  });
  assert.strictEqual(noscript.cursor, 0, 'the cursor is drawn with JavaScript off');
  assert.match(noscript.text, /JavaScript/);
});
