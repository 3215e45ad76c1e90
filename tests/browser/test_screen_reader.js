// What a screen reader gets, judged by Chromium's accessibility tree after
// each step: a polite live region that reads each new screen (the text under
// the key line in reading order, without blank rows or the row of "=", then
// the key line, then the top line the first time the run shows it), each
// message of the error line, and what a digit, Tab, Shift-Tab, Backspace or
// Del did in the field at the cursor, named by the screen's own text; the
// screen as an application that takes the keys, with a name, its 25 rows
// still text in the tree at every step; a heading; and no axe-core violation
// in any state of the page. The steps go by the keyboard at 1280x800 and by
// the on-screen keys on each phone size, upright and sideways: what is said
// comes from the rows and the cursor alone, which no window size changes,
// while the screen the tree holds must stay whole where only a view shows.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const lib = require('./lib.js');

const AXE = path.join(__dirname, 'node_modules', 'axe-core', 'axe.min.js');

// The accessibility tree as Chromium hands it to a screen reader: the text of
// the live region, and the text under the application, a string per node.
async function tree(page) {
  const cdp = page.axSession || (page.axSession = await page.createCDPSession());
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  const texts = (n) => (n.role && n.role.value === 'StaticText' ? [n.name.value]
    : (n.childIds || []).map((id) => byId.get(id)).filter(Boolean).flatMap(texts));
  const live = nodes.filter((n) => !n.ignored && n.role.value === 'generic' &&
    (n.properties || []).some((p) => p.name === 'live' && p.value.value === 'polite'));
  const apps = nodes.filter((n) => !n.ignored && n.role.value === 'application');
  assert.strictEqual(live.length, 1, 'one polite live region');
  assert.strictEqual(apps.length, 1, 'one application');
  return { said: texts(live[0]).join('\n'), screen: texts(apps[0]) };
}

// The screen's text as a new screen is read: the rows under the key line in
// order, each trimmed with runs of blanks as one, leaving out blank rows and
// rows of "=", then the key line, then (when the run has not read it) the top line.
function reading(rows, top) {
  const tidy = (r) => r.trim().replace(/ {2,}/g, ' ');
  const lines = rows.slice(2).concat(rows[1]).map(tidy).filter((r) => r && !/^=+$/.test(r));
  return lines.concat(top ? [tidy(rows[0])] : []).join('\n');
}

async function axe(page, what) {
  // Evaluated, not added as a script: the page's policy refuses inline scripts.
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(fs.readFileSync(AXE, 'utf8'));
  const r = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  const found = r.violations.map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  assert.deepStrictEqual(found, [], `${what}: axe-core violations`);
}

const MESSAGE_B = 'tape: enter number (0-9), <escape>, <backspace>, <tab>, <backtab>,\n<del>, <f6>, <f7>, or <enter>';
// Each step: a key, and what the live region says then: a string, or
// 'screen' (the new screen read whole) or 'screen+top' (with its top line);
// axe-core runs where a step says 'axe'.
// From the first screen through a help page to screen b, where each editing
// key is tried, then screens c and d to the results.
const STEPS = [
  [null, 'screen+top'],
  ['1', 'screen'],
  ['F1', 'screen+top', 'axe'],
  ['5', 'tape: see screen line 2'],
  ['PageDown', 'screen'],
  ['Escape', 'screen'],
  ['2', 'screen'],
  ['3', 'screen', 'axe'],
  ['2', '2, hours: 2', 'axe'],
  ['Tab', 'minutes: empty'],
  ['0', '0, minutes: 0'],
  ['3', '3, minutes: 03'],
  ['Backspace', 'minutes: 03, on 0'],
  ['Shift+Tab', 'hours: 2'],
  ['Delete', '2 deleted, hours: empty'],
  ['F1', MESSAGE_B, 'axe'],
  ['Enter', 'tape: field is required'],
  ['2', '2, hours: 2'],
  ['Enter', 'screen'],
  ['6', '6, hours: 6'],
  ['Tab', 'minutes: empty'],
  ['0', '0, minutes: 0'],
  ['9', '9, minutes: 09'],
  ['Enter', 'screen'],
  ['2', '2, hours: 2'],
  ['Shift+Tab', 'minutes: empty'],
  ['4', '4, minutes: 4'],
  ['5', '5, minutes: 45'],
  ['Enter', 'screen', 'axe'],
];
// The on-screen key for each key the steps press.
const TAPS = { Tab: 'tab', 'Shift+Tab': 'shift-tab', Backspace: 'backspace', Delete: 'del', Enter: 'enter', Escape: 'esc',
  F1: 'f1', F2: 'f2', PageDown: 'pgdn' };

async function steps(page, byTap, what) {
  const keys = STEPS.slice(1).map(([k]) => k);
  const screens = lib.nativeScreens(process.argv[3], keys);
  for (let i = 0; i < STEPS.length; i++) {
    const [key, want, check] = STEPS[i];
    if (key) {
      if (byTap) await page.tap(`#keyrow button[data-key="${TAPS[key] || key}"]`);
      else await lib.press(page, key);
      await lib.settled(page);
    }
    const step = `${what}, step ${i} (${key || 'first screen'})`;
    const s = await lib.screen(page);
    assert.strictEqual(lib.diff(screens[i], s), '', `${step}: the screen`);
    const t = await tree(page);
    const expected = want.startsWith('screen') ? reading(s.rows, want === 'screen+top') : want;
    assert.strictEqual(t.said, expected, `${step}: what the live region says`);
    assert.strictEqual(await page.$eval('[aria-live="polite"]', (el) => el.textContent), expected, `${step}: the live region`);
    // The whole screen stays text in the tree, row by row.
    assert.deepStrictEqual(t.screen.map((r) => r.trimEnd()).filter(Boolean), s.rows.map((r) => r.trimEnd()).filter(Boolean),
      `${step}: the screen's rows in the accessibility tree`);
    if (check === 'axe') await axe(page, step);
  }
  return screens[screens.length - 1];
}

lib.run(async (browser) => {
  const page = await lib.openPage(browser, { width: 1280, height: 800 });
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
  await axe(page, 'first screen');

  // The first screen: its question first, the banner last.
  const first = (await tree(page)).said.split('\n');
  assert.strictEqual(first[0], 'i will record on a ...', 'the first screen begins with its question');
  assert.match(first[first.length - 1], /^kor@korvalen\.test korvalen \S+ free to copy\/use$/, 'the banner last');

  // A refused key on the first screen: only its message.
  await lib.press(page, 'x');
  await lib.settled(page);
  assert.strictEqual((await tree(page)).said, 'tape: enter 1, 3, or esc', 'a message on screen j');
  await axe(page, 'an error message');
  await page.close();

  const results = await steps(await lib.openPage(browser, { width: 1280, height: 800 }), false, '1280x800, keys');
  assert.match(reading(results.rows, false), /LONGER speed recording time = 1:03\nSHORTER speed recording time = 1:42/,
    'the results');

  // A character the screen refuses stays in the field: the message, then the field.
  const b = await lib.openPage(browser);
  for (const k of ['3', '2', 'Tab', 'x']) {
    await lib.press(b, k);
    await lib.settled(b);
  }
  assert.strictEqual((await tree(b)).said, `${MESSAGE_B}\nx, minutes: x`, 'a refused letter on screen b');
  // The program ends: what the page says then.
  await lib.press(b, 'Escape');
  await lib.settled(b);
  assert.match((await tree(b)).said, /korvalen has ended/);
  await axe(b, 'the ended page');
  await b.close();

  // Phones upright and sideways, with the on-screen keys open, tapped: where
  // the grid is a view, the tree still holds the whole screen.
  for (const size of lib.SIZES.filter((s) => s.isMobile)) {
    const phone = await browser.newPage();
    await phone.setViewport(size);
    await phone.goto('file://' + lib.pagePath());
    await phone.evaluate(() => window.korvalen.ready);
    assert.strictEqual(await phone.evaluate(() => document.getElementById('keys').open), true, size.name);
    await axe(phone, `on-screen keys open, ${size.name}`);
    await steps(phone, true, `${size.name}, on-screen keys`);
    // Texts that name a key say tap there.
    await phone.tap('#keyrow button[data-key="esc"]');
    await lib.settled(phone);
    const ended = await phone.evaluate(() => document.getElementById('ended').innerText);
    assert.match(ended, /tap/, size.name);
    assert.doesNotMatch(ended, /press/, size.name);
    await axe(phone, `the ended page on a phone, ${size.name}`);
    await phone.close();
  }
});
