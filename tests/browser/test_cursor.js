// The blinking cursor costs nothing at rest: its blink is the compositor's,
// so the page is styled again at most once a second while nothing happens
// (counted through the browser's own protocol). It does not blink for those
// who ask for reduced motion, and it stays visible in forced colours.
'use strict';
const assert = require('assert');
const lib = require('./lib.js');

const REST_MS = 4000;

async function cursorStyle(page) {
  return page.evaluate(() => {
    const c = getComputedStyle(document.getElementById('cursor'));
    const s = getComputedStyle(document.getElementById('screen'));
    return { animation: c.animationName, background: c.backgroundColor, screenBackground: s.backgroundColor,
      visible: c.visibility === 'visible' && c.display !== 'none' && !document.getElementById('cursor').hidden };
  });
}

lib.run(async (browser) => {
  // The cursor's picture is read back in the page, from a data: image that
  // the page's own policy refuses.
  const page = await browser.newPage();
  await page.setBypassCSP(true);
  await lib.openPage(browser, { page });
  await page.bringToFront();
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  const recalcs = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'RecalcStyleCount').value;
  // Settled, then left alone.
  await new Promise((r) => setTimeout(r, 500));
  const before = await recalcs();
  await new Promise((r) => setTimeout(r, REST_MS));
  const n = (await recalcs()) - before;
  console.log(`${n} style recalculations in ${REST_MS} ms at rest`);
  assert.ok(n <= REST_MS / 1000, `${n} style recalculations in ${REST_MS} ms at rest`);
  const normal = await cursorStyle(page);
  assert.strictEqual(normal.animation, 'blink', 'the cursor blinks');
  assert.ok(normal.visible);

  await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
  assert.strictEqual((await cursorStyle(page)).animation, 'none', 'the cursor blinks under reduced motion');

  await cdp.send('Emulation.setEmulatedMedia', { features: [{ name: 'forced-colors', value: 'active' }] });
  assert.ok(await page.evaluate(() => matchMedia('(forced-colors: active)').matches));
  const forced = await cursorStyle(page);
  assert.ok(forced.visible, 'the cursor is hidden in forced colours');
  assert.notStrictEqual(forced.background, forced.screenBackground, `forced colours: the cursor is ${forced.background} on ${forced.screenBackground}`);
  // A picture of the cursor's cell: it must show pixels of two colours.
  const box = await page.evaluate(() => {
    const r = document.getElementById('cursor').getBoundingClientRect();
    return { x: r.left - 2, y: r.top - 4, width: r.width + 4, height: r.height + 8 };
  });
  const png = await page.screenshot({ clip: box, encoding: 'base64' });
  const colours = await page.evaluate(async (data) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const set = new Set();
    for (let i = 0; i < px.length; i += 4) set.add(`${px[i]},${px[i + 1]},${px[i + 2]}`);
    return set.size;
  }, png);
  assert.ok(colours >= 2, 'forced colours: the cursor cannot be told from its cell');
  assert.deepStrictEqual(page.consoleErrors, []);
});
