// korvalen's page: shows the screen the program draws, hands it the page's
// key presses and offers window.korvalen for tests and embedding. Which code a
// key press gives, and everything on the screen, is the program's business.
//
// window.korvalen:
//   ready       a promise that settles once the first screen is drawn
//   rows()      the 25 rows as strings of 80 characters, blanks for empty cells
//   cursor()    {row, col}, counted from 1
//   ended()     true once the program has ended
//   settled()   a promise that settles once the program waits for a key with
//               none left to take, or has ended
//   restart()   starts the program again after it has ended
(function () {
  'use strict';
  const ROWS = 25;
  const COLS = 80;

  const screenEl = document.getElementById('screen');
  const cursorEl = document.getElementById('cursor');
  const endedEl = document.getElementById('ended');
  const rowEls = [];
  for (let r = 0; r < ROWS; r++) {
    const el = document.createElement('div');
    el.className = 'row';
    el.textContent = ' '.repeat(COLS);
    screenEl.insertBefore(el, cursorEl);
    rowEls.push(el);
  }

  let running = false;  // the program has started and takes keys
  let cursor = { row: 1, col: 1 };
  let hasEnded = false;
  let isSettled = false;
  let settledWaiters = [];
  let resolveReady;
  const ready = new Promise((resolve) => { resolveReady = resolve; });

  function settle() {
    isSettled = true;
    resolveReady();
    const waiters = settledWaiters;
    settledWaiters = [];
    waiters.forEach((w) => w());
  }

  // What the program calls (see src/console/web_console.cpp).
  const page = {
    wake: null,
    drawRow(r, text) { rowEls[r].textContent = text; },
    cursor(r, c) {
      cursor = { row: r + 1, col: c + 1 };
      cursorEl.style.setProperty('--row', r);
      cursorEl.style.setProperty('--col', c);
    },
    waiting() { settle(); },
    started() {
      running = true;
      hasEnded = false;
      endedEl.hidden = true;
    },
    ended(status, message) {
      hasEnded = true;
      endedEl.hidden = false;
      if (message) console.error('korvalen: ' + message);
      settle();
    },
  };

  function wakeProgram() {
    isSettled = false;
    if (page.wake) page.wake();
  }

  function withString(s, f) {
    const n = Module.lengthBytesUTF8(s) + 1;
    const p = Module._malloc(n);
    Module.stringToUTF8(s, p, n);
    try { return f(p); } finally { Module._free(p); }
  }

  // Hands one key press to the program; true when the program takes it.
  function press(code, key, mods) {
    if (hasEnded || !running) return false;
    const taken = withString(code, (c) => withString(key, (k) => Module._korvalen_key(c, k, mods)));
    if (taken) wakeProgram();
    return taken !== 0;
  }

  function restart() {
    if (!hasEnded) return;
    Module._korvalen_restart();
    wakeProgram();
    screenEl.focus();
  }

  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) |
      (e.getModifierState && e.getModifierState('AltGraph') ? 16 : 0);
  }

  document.addEventListener('keydown', (e) => {
    if (e.isComposing) return;
    if (hasEnded) {
      if (e.key === 'Enter' || e.key === ' ') {
        e.preventDefault();
        restart();
      }
      return;
    }
    if (press(e.code, e.key, modifiers(e))) {
      // Tab stays on the screen, F1 opens no help, Backspace goes nowhere.
      e.preventDefault();
      e.stopPropagation();
      takenKeys.add(e.code);
    }
  });
  // Some browsers act on a key's release too (F10, Alt): a key the program
  // took stays the program's until it is let go.
  const takenKeys = new Set();
  document.addEventListener('keyup', (e) => {
    if (takenKeys.delete(e.code)) e.preventDefault();
  });
  document.getElementById('again').addEventListener('click', restart);
  screenEl.addEventListener('pointerdown', () => screenEl.focus());

  // On-screen keys, as the keyboard would send them.
  const KEYS = [
    ['esc', 'Escape', 'Escape'], ['f1', 'F1', 'F1'], ['f2', 'F2', 'F2'], ['f6', 'F6', 'F6'],
    ['f7', 'F7', 'F7'], ['pgup', 'PageUp', 'PageUp'], ['pgdn', 'PageDown', 'PageDown'],
    ['tab', 'Tab', 'Tab'], ['shift-tab', 'Tab', 'Tab', 1], ['backspace', 'Backspace', 'Backspace'],
    ['del', 'Delete', 'Delete'], ['enter', 'Enter', 'Enter'],
    ['1', 'Digit1', '1'], ['2', 'Digit2', '2'], ['3', 'Digit3', '3'], ['4', 'Digit4', '4'],
    ['5', 'Digit5', '5'], ['6', 'Digit6', '6'], ['7', 'Digit7', '7'], ['8', 'Digit8', '8'],
    ['9', 'Digit9', '9'], ['0', 'Digit0', '0'],
  ];
  const keyRow = document.getElementById('keyrow');
  for (const [label, code, key, mods] of KEYS) {
    const b = document.createElement('button');
    b.type = 'button';
    b.tabIndex = -1;
    b.textContent = label;
    b.dataset.key = label;
    // The screen keeps the focus, so the keyboard still goes to it.
    b.addEventListener('pointerdown', (e) => e.preventDefault());
    b.addEventListener('click', () => {
      if (hasEnded) restart();
      else press(code, key, mods || 0);
    });
    keyRow.appendChild(b);
  }
  if (window.matchMedia && matchMedia('(any-pointer: coarse)').matches) document.getElementById('keys').open = true;

  // The grid as large as the window allows, in whole pixels of font size.
  function fit() {
    const probe = document.createElement('span');
    probe.textContent = '0'.repeat(COLS);
    probe.style.fontSize = '100px';
    screenEl.appendChild(probe);
    const perPx = probe.getBoundingClientRect().width / 100;
    screenEl.removeChild(probe);
    const below = document.getElementById('below').getBoundingClientRect().height;
    const w = window.innerWidth * 0.98;
    const h = (window.innerHeight - below) * 0.98;
    const size = Math.max(4, Math.floor(Math.min(w / perPx, h / (ROWS * 1.25))));
    screenEl.style.fontSize = size + 'px';
  }
  window.addEventListener('resize', fit);
  document.getElementById('keys').addEventListener('toggle', fit);
  fit();
  screenEl.focus();

  window.Module = {
    korvalenPage: page,
    printErr(text) { console.error(text); },
  };
  if (typeof WebAssembly !== 'object') document.getElementById('failed').hidden = false;

  window.korvalen = {
    ready,
    rows() { return rowEls.map((el) => el.textContent); },
    cursor() { return { row: cursor.row, col: cursor.col }; },
    ended() { return hasEnded; },
    settled() {
      if (isSettled) return Promise.resolve();
      return new Promise((resolve) => settledWaiters.push(resolve));
    },
    restart,
  };
})();
