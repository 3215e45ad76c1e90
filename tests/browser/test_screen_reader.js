// What a screen reader gets: a polite live region that reads each new screen
// (in reading order, without blank rows or the row of "="), each message of
// the error line and the results; the screen as an application that takes
// the keys, with a name, its 25 rows still text; a heading; and no axe-core
// violation in any state of the page.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const lib = require('./lib.js');

const AXE = path.join(__dirname, 'node_modules', 'axe-core', 'axe.min.js');

async function said(page) {
  return page.evaluate(() => {
    const el = document.querySelector('[aria-live="polite"]');
    return el ? el.textContent : null;
  });
}

async function keys(page, names) {
  for (const k of names) {
    await lib.press(page, k);
    await lib.settled(page);
  }
}

// The screen's text as it should be read: its rows in order, each trimmed
// with runs of blanks as one, leaving out blank rows and rows of "=".
function reading(rows) {
  return rows.map((r) => r.trim().replace(/ {2,}/g, ' ')).filter((r) => r && !/^=+$/.test(r)).join('\n');
}

async function axe(page, what) {
  // Evaluated, not added as a script: the page's policy refuses inline scripts.
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(fs.readFileSync(AXE, 'utf8'));
  const r = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  const found = r.violations.map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  assert.deepStrictEqual(found, [], `${what}: axe-core violations`);
}

lib.run(async (browser) => {
  const page = await lib.openPage(browser);
  const roles = await page.evaluate(() => {
    const s = document.getElementById('screen');
    const h1 = document.querySelector('h1');
    const live = document.querySelector('[aria-live="polite"]');
    return { role: s.getAttribute('role'), name: s.getAttribute('aria-label') || '', h1: h1 ? h1.textContent : '',
      h1Hidden: h1 ? h1.getBoundingClientRect().width <= 1 : false, liveOutside: live ? !s.contains(live) : false,
      rowsText: s.innerText.split('\n').slice(0, 25) };
  });
  assert.strictEqual(roles.role, 'application', 'the screen takes the keys as an application');
  assert.match(roles.name, /korvalen/);
  assert.match(roles.name, /screen/);
  assert.ok(roles.h1 && roles.h1Hidden, 'a visually hidden h1');
  assert.ok(roles.liveOutside, 'a live region outside the screen');
  assert.deepStrictEqual(roles.rowsText, (await lib.screen(page)).rows, 'the rows stay text');
  // The accessibility tree has the rows' text under the screen.
  const tree = await page.accessibility.snapshot({ interestingOnly: false });
  const texts = [];
  (function walk(n, inApp) {
    const app = inApp || n.role === 'application';
    if (app && n.role === 'StaticText' && n.name.trim()) texts.push(n.name.trim());
    for (const c of n.children || []) walk(c, app);
  })(tree, false);
  assert.ok(texts.includes('i will record on a ...'), 'the rows under the application: ' + texts.slice(0, 5).join(' | '));

  // The first screen, read whole.
  let s = await lib.screen(page);
  assert.strictEqual(await said(page), reading(s.rows), 'the first screen');
  await axe(page, 'first screen');

  // A message: only the message is read.
  await keys(page, ['x']);
  s = await lib.screen(page);
  assert.strictEqual(await said(page), 'tape: enter 1, 3, or esc', 'a message on screen j');
  await axe(page, 'an error message');

  // A time screen: the new screen, then a message there.
  await keys(page, ['3']);
  s = await lib.screen(page);
  assert.strictEqual(await said(page), reading(s.rows), 'screen b');
  await axe(page, 'a time screen');
  await keys(page, ['F1']);
  const msg = await said(page);
  assert.match(msg, /^tape: enter number \(0-9\)/, 'a message on screen b');
  // Its two rows, as they stand on the screen, and nothing else.
  const now = reading((await lib.screen(page)).rows).split('\n');
  assert.ok(msg.split('\n').length === 2 && msg.split('\n').every((l) => now.includes(l)), `a message on screen b: ${msg}`);
  // Typing into a field reads nothing new.
  const before = await said(page);
  await keys(page, ['2']);
  assert.strictEqual(await said(page), before, 'a typed digit was announced');

  // Help, and the results with their rows.
  await keys(page, ['F2', '1', 'F1']);
  s = await lib.screen(page);
  assert.strictEqual(await said(page), reading(s.rows), 'help');
  await axe(page, 'help');
  await keys(page, ['Escape', '2', '9', '2', 'Tab', '4', '5', 'Enter']);
  s = await lib.screen(page);
  const results = await said(page);
  assert.strictEqual(results, reading(s.rows), 'the results');
  assert.match(results, /EXACT SLP speed recording time = 1:03\nEXACT SP speed recording time = 1:42/);
  assert.ok(!/==/.test(results) && !/\n\n/.test(results), 'the results read with blanks or the row of =');
  await axe(page, 'the results');

  // The ended page.
  await keys(page, ['F2', 'Escape']);
  assert.match(await said(page), /korvalen has ended/);
  await axe(page, 'the ended page');
  await page.close();

  // A phone, with the on-screen keys open.
  const phone = await browser.newPage();
  await phone.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
  await phone.goto('file://' + lib.pagePath());
  await phone.evaluate(() => window.korvalen.ready);
  assert.strictEqual(await phone.evaluate(() => document.getElementById('keys').open), true);
  await axe(phone, 'on-screen keys open');
  // Texts that name a key say tap there.
  await phone.tap('#keyrow button[data-key="esc"]');
  await lib.settled(phone);
  const ended = await phone.evaluate(() => document.getElementById('ended').innerText);
  assert.match(ended, /tap/);
  assert.doesNotMatch(ended, /press/);
  await axe(phone, 'the ended page on a phone');
});
