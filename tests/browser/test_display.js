// The screen as real text in a monospace grid: no canvas, the cells of every
// row in line, code page 437 glyphs as their characters, the cursor on its
// cell, the whole grid scaled to the window from a phone to a large monitor.
'use strict';
const assert = require('assert');
const lib = require('./lib.js');

// Characters typed into a field are echoed as the code page 437 byte the
// terminal would give for them.
async function typeChar(page, ch, code) {
  const cdp = await page.createCDPSession();
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ch, code, text: ch });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ch, code });
  await cdp.detach();
  await lib.settled(page);
}

// Where the page lays out the screen's cells and the cursor.
function geometry() {
  const screen = document.getElementById('screen');
  const rows = [...screen.querySelectorAll('.row')];
  const cell = (r, c) => {
    const range = document.createRange();
    const text = rows[r].firstChild;
    range.setStart(text, c);
    range.setEnd(text, c + 1);
    return range.getBoundingClientRect();
  };
  const first = cell(0, 0);
  const w = (cell(0, 79).right - first.left) / 80;
  let misplaced = 0;
  for (let r = 0; r < 25; r++) {
    for (let c = 0; c < 80; c += 1) {
      const b = cell(r, c);
      if (Math.abs(b.left - (first.left + c * w)) > 0.6) misplaced++;
    }
  }
  const k = window.korvalen.cursor();
  const cur = document.getElementById('cursor').getBoundingClientRect();
  const under = cell(k.row - 1, k.col - 1);
  const rowBox = rows[k.row - 1].getBoundingClientRect();
  const box = screen.getBoundingClientRect();
  return {
    canvases: document.querySelectorAll('canvas').length,
    text: screen.innerText.split('\n').slice(0, 25),
    misplaced,
    cellWidth: w,
    box: { left: box.left, top: box.top, right: box.right, bottom: box.bottom, width: box.width, height: box.height },
    view: { width: window.innerWidth, height: window.innerHeight },
    fontSize: parseFloat(getComputedStyle(screen).fontSize),
    cursorOnCell: Math.abs(cur.left - under.left) < 1 && cur.top >= rowBox.top && cur.bottom <= rowBox.bottom + 0.5,
    blinks: getComputedStyle(document.getElementById('cursor')).animationName,
  };
}

lib.run(async (browser) => {
  const page = await lib.openPage(browser);
  await lib.press(page, '3');
  await lib.settled(page);
  await typeChar(page, 'é', 'KeyE');
  await typeChar(page, '½', 'Digit5');
  const s = await lib.screen(page);
  // b's hours field at row 12, column 31: the e acute went in, then the half
  // over it (the cursor stays on a refused key's cell).
  assert.strictEqual(s.rows[11].slice(30, 32), '½ ', 'glyphs of the typed characters');
  const { execFileSync } = require('child_process');
  const held = JSON.parse(execFileSync(process.argv[3], ['0433', '0082', '00ab'], { encoding: 'utf8' }));
  assert.strictEqual(lib.diff(held[held.length - 1], s), '', 'the page and the in-memory console differ');

  for (const [width, height] of [[844, 390], [1280, 720], [2560, 1440], [640, 900]]) {
    await page.setViewport({ width, height });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const g = await page.evaluate(geometry);
    const what = `${width}x${height}`;
    assert.strictEqual(g.canvases, 0, what);
    assert.deepStrictEqual(g.text, s.rows, `${what}: the screen's text is the rows`);
    assert.strictEqual(g.misplaced, 0, `${what}: cells out of the grid`);
    assert.ok(g.box.left >= 0 && g.box.top >= 0 && g.box.right <= g.view.width && g.box.bottom <= g.view.height,
      `${what}: the screen does not fit: ${JSON.stringify(g)}`);
    assert.ok(g.box.width >= 0.85 * g.view.width || g.box.height >= 0.7 * g.view.height,
      `${what}: the screen does not fill the window: ${JSON.stringify(g)}`);
    assert.strictEqual(g.fontSize, Math.round(g.fontSize), `${what}: font size in whole pixels`);
    assert.ok(g.cursorOnCell, `${what}: the cursor is not on its cell`);
    assert.strictEqual(g.blinks, 'blink', what);
  }
});
