// Key scripts run on the in-memory console and in the page: every screen, its
// 25 rows and the cursor, must be the same in both.
//
// A step is a key, or keys joined by "," that go in together. A step starting
// with "~" has its later keys typed while the error-line pause of its first
// key is still running.
'use strict';
const lib = require('./lib.js');

const SCRIPTS = {
  'typical run and its navigation': '1 2 9 2 Tab 4 5 Enter F7 Enter F6 9 F2 Escape',
  'computer picks': '1 1 1 3 0 Enter F7 1 Tab 5 9 Enter F2',
  'other device: both maxima, run time, results': '3 2 Tab 0 0 Enter 4 Tab 0 0 Enter 3 Tab 1 0 Enter F7 F7 F7',
  'combination 3 leads to the maxima screens': '1 2 3 1 Tab 3 0 Enter F6 0 1 Tab 3 0 Enter',
  'previous screen from every screen': '1 2 3 1 Tab 0 0 Enter 3 Tab 0 0 Enter 2 Tab 0 0 Enter F7 F7 F7 F7 F7 F7 F7 F7',
  'change speeds from every screen that offers it':
    '1 2 3 F6 3 1 Tab 0 0 Enter F6 3 1 Tab 0 0 Enter 3 Tab 0 0 Enter F6 3 1 Tab 0 0 Enter 3 Tab 0 0 Enter 2 Tab 0 0 Enter F6 1',
  'start over from every screen':
    '1 F2 1 2 F2 1 2 3 F2 3 F2 3 1 Tab 0 0 Enter F2 3 3 1 Tab 0 0 Enter F2 3 3 1 Tab 0 0 Enter 3 Tab 0 0 Enter F2 1 F1 F2 1 2 F1 PageDown F2',
  'every combination digit': '1 2 0 F7 1 F7 2 F7 4 F7 5 F7 6 F7 7 F7 8 F7 9 F6',
  'refused keys on screen j': 'x Numpad1 F1 2 Tab Enter Space Shift+A F7 ArrowLeft 3',
  'refused keys on screen z': '1 5 a F6 PageUp Tab Backspace Home Numpad2',
  'refused keys on screen a': '1 2 x Tab Enter F6 Delete Numpad9',
  'refused keys and letters on the time screens': '3 a F1 1 b Enter PageDown / ArrowLeft Home ArrowUp',
  'control keys are refused and never typed': '3 Control+a 1 Control+s Tab Control+z 1 Control+a Enter',
  'refused keys on the results': '1 1 2 Tab 0 0 Enter x 5 Enter Tab F1 Delete Space .',
  'editing: backspace, delete, tab and back-tab': '3 1 2 Backspace 3 Backspace Backspace Delete 4 Tab 5 Tab Shift+Tab Delete 0 Enter',
  'editing: typing over and wrapping tabs': '1 2 9 1 9 Tab 2 3 Tab Tab 0 Shift+Tab Shift+Tab 1 Enter',
  'validation messages on the run-time screen': '1 2 9 Enter 1 Tab 7 5 Enter Backspace 3 0 Enter 9 Tab 0 Enter',
  'maxima checks: longer not above shorter, minutes': '3 4 Tab 0 0 Enter 2 Tab 0 0 Enter 5 Tab 9 9 Enter Backspace Backspace 0 Enter',
  'programme longer than the longer maximum': '3 1 Tab 0 0 Enter 2 Tab 0 0 Enter 3 Tab 0 0 Enter',
  'help paging from screen z': '1 F1 PageDown PageDown PageDown PageDown PageUp PageUp PageUp PageUp x Enter Escape 2',
  'help paging from screen a': '1 2 F1 PageDown PageUp Tab PageDown PageDown Escape 4',
  'the pause with keys typed during it': '~x,1 ~5,5,2 ~x,x,x ~Tab,9 F7 ~z,3',
  'the pause on the time screens': '1 2 9 ~a,2,Tab,4,5 ~F1,Tab ~x,Enter ~b,Backspace,Shift+Tab,3,Enter',
  'keypad and other keys in fields': '1 Numpad2 Numpad7 Numpad1 Tab Numpad3 Numpad0 NumpadEnter',
  'keypad digits typed with Shift': 'Shift+Numpad1 1 Shift+Numpad2 Shift+Numpad1',
  'exit from screen j': 'Escape',
  'exit from the help pages stays in the program': '1 F1 Escape Escape',
  'exit from a time screen': '3 1 Escape',
};

async function busy(page) {
  return page.evaluate(() => Promise.race([
    window.korvalen.settled().then(() => false),
    new Promise((resolve) => setTimeout(() => resolve(true), 0)),
  ]));
}

lib.run(async (browser) => {
  const helper = process.argv[3];
  const failures = [];
  let screens = 0;
  for (const [name, script] of Object.entries(SCRIPTS)) {
    const steps = script.split(' ');
    const want = lib.nativeScreens(helper, steps);
    const page = await lib.openPage(browser);
    const got = [await lib.screen(page)];
    for (const step of steps) {
      const keys = step.replace(/^~/, '').split(',');
      await lib.press(page, keys[0]);
      if (step.startsWith('~') && !(await busy(page))) failures.push(`${name}: ${step}: the pause was over before the next key`);
      for (const k of keys.slice(1)) await lib.press(page, k);
      await lib.settled(page);
      if (got[got.length - 1].ended) break;
      got.push(await lib.screen(page));
    }
    if (want.length !== got.length) failures.push(`${name}: ${want.length} screens in memory, ${got.length} in the page`);
    for (let i = 0; i < Math.min(want.length, got.length); i++) {
      const d = lib.diff(want[i], got[i]);
      if (d) failures.push(`${name}: after ${i === 0 ? 'start' : steps[i - 1]} (step ${i}):\n${d}`);
    }
    if (page.consoleErrors.length) failures.push(`${name}: console errors ${page.consoleErrors}`);
    screens += got.length;
    await page.close();
  }
  console.log(`${Object.keys(SCRIPTS).length} scripts, ${screens} screens compared`);
  if (failures.length) throw new Error(failures.join('\n\n'));
});
