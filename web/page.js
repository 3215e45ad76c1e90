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
  const saidEl = document.getElementById('said');
  const keysEl = document.getElementById('keys');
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
  // Started first, so that the WebAssembly loads while the page is made.
  const hooks = loading();

  // What the live region last read (the rows and the cursor), the top lines
  // it has read in this run, and the rows drawn since while the program paused
  // (the error line's blink) or after it (its message), and those the pause
  // blanked (the error line's).
  let spoken = null;
  let spokenAt = null;
  let topsSaid = new Set();
  let pausing = false;
  let paused = false;
  let blinked = new Set();
  let blanked = new Set();
  const readable = (t) => /[\p{L}\p{N}]/u.test(t);  // not blank, not a row of "="
  const tidy = (t) => t.trim().replace(/ {2,}/g, ' ');

  // The field at column c of a row, from the screen's text alone: it starts
  // where the characters typed left of the cursor start, and is named by the
  // word after it on its row (its unit: "hours"), or else by the text before
  // it (the screen's question: "enter number (1 or 2)").
  function fieldAt(text, c) {
    let start = c;
    while (start > 0 && text[start - 1] !== ' ') start--;
    const rest = text.slice(start);
    const unit = /^(.*?)\s+(\p{L}+)/u.exec(rest);
    if (unit) return { name: unit[2], value: unit[1].trim() };
    return { name: tidy(text.slice(0, start)).replace(/:$/, ''), value: rest.trim() };
  }

  // What a key did in the field at the cursor: the characters typed, or the
  // one deleted, then the field's name and what it holds now; after Tab,
  // Shift-Tab or Backspace, the field and the character the cursor is on.
  function typing(rows) {
    const r = cursor.row - 1;
    const c = cursor.col - 1;
    const now = rows[r];
    const was = spoken[r];
    const f = fieldAt(now, c);
    const holds = `${f.name}: ${f.value || 'empty'}`;
    if (now !== was) {
      let i = 0;
      while (now[i] === was[i]) i++;
      let j = now.length - 1;
      while (now[j] === was[j]) j--;
      // Del leaves the field's last cell blank; a typed character does not.
      return now[j] === ' ' ? `${was[i]} deleted, ${holds}` : `${now.slice(i, j + 1)}, ${holds}`;
    }
    if (r === spokenAt.row - 1 && c === spokenAt.col - 1) return '';
    return f.value.length > 1 && now[c] !== ' ' ? `${holds}, on ${now[c]}` : holds;
  }

  // Announces, politely: a new screen (the text under the key line in
  // reading order, then the key line, then the top line if this run has not
  // read it yet: the banner once, a help page's title), a message, and what
  // a key did in the field at the cursor.
  function announce() {
    const rows = rowEls.map((el) => el.textContent);
    let text = '';
    if (hasEnded) {
      // What the program left on the screen (a fatal message), then the end.
      text = rows.filter(readable).map(tidy).concat(endedEl.innerText.replace(/\s+/g, ' ').trim()).join('\n');
    } else if (!spoken || rows[1] !== spoken[1] || rows.filter((t, r) => t !== spoken[r] && !blinked.has(r) && readable(t)).length > 2) {
      const lines = rows.slice(2).concat(rows[1]).filter(readable).map(tidy);
      if (readable(rows[0]) && !topsSaid.has(rows[0])) {
        topsSaid.add(rows[0]);
        lines.push(tidy(rows[0]));
      }
      text = lines.join('\n');
    } else if (paused) {
      // The message, then what the key did in the field (a refused character
      // stays there) or the field Enter found wrong; unless the cursor stays
      // at the message's end (a help page has no field).
      rows.forEach((t, r) => { if (t !== spoken[r]) blinked.add(r); });
      const inField = !blanked.has(cursor.row - 1);
      if (inField) blinked.delete(cursor.row - 1);
      const message = [...blinked].sort((a, b) => a - b).map((r) => rows[r]).filter(readable).map(tidy);
      text = message.concat((inField && typing(rows)) || []).join('\n');
    } else {
      // Text where there was none is a message (a help page's, which does
      // not pause): a field's row always has its label.
      const written = rows.filter((t, r) => readable(t) && !readable(spoken[r]));
      text = written.length ? written.map(tidy).join('\n') : typing(rows);
    }
    spoken = rows;
    spokenAt = { row: cursor.row, col: cursor.col };
    paused = false;
    blinked = new Set();
    blanked = new Set();
    if (text) saidEl.textContent = text;
  }

  function settle() {
    follow();
    announce();
    isSettled = true;
    resolveReady();
    const waiters = settledWaiters;
    settledWaiters = [];
    waiters.forEach((w) => w());
  }

  // What the program calls (see src/doors/web/web_console.cpp).
  const page = {
    drawRow(r, text) {
      // The row's one text node changed in place: no node made per row drawn.
      rowEls[r].firstChild.data = text;
      if (pausing) {
        blinked.add(r);
        if (!readable(text)) blanked.add(r);
      }
    },
    pausing(on) {
      pausing = on;
      paused = paused || on;
    },
    cursor(r, c) {
      cursor = { row: r + 1, col: c + 1 };
      cursorEl.style.setProperty('--row', r);
      cursorEl.style.setProperty('--col', c);
      cursorEl.hidden = false;
    },
    waiting() { settle(); },
    // A pause on the error line: its one timer.
    hold(ms) { setTimeout(() => Module._korvalen_hold_over(), ms); },
    started() {
      // A restart is fitted again, now that the ended offer has gone; the
      // first start was fitted as the page was made.
      const again = hasEnded;
      running = true;
      hasEnded = false;
      endedEl.hidden = true;
      spoken = null;
      topsSaid = new Set();
      if (again) fit();
    },
    ended(status, message) {
      hasEnded = true;
      endedEl.hidden = false;
      // No cursor on the ended screen; the offer below it takes room.
      cursorEl.hidden = true;
      fit();
      if (message) console.error('korvalen: ' + message);
      settle();
    },
  };

  // Runs the program on what the page hands it (it draws, and settles again
  // when it waits, before this returns unless a pause stands); f's result.
  function toProgram(f) {
    const was = isSettled;
    isSettled = false;
    const taken = f();
    if (taken === 0) isSettled = was;
    return taken;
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
    const taken = toProgram(() => withString(code, (c) => withString(key, (k) => Module._korvalen_key(c, k, mods))));
    return taken !== 0;
  }

  function restart() {
    if (!hasEnded) return;
    toProgram(() => Module._korvalen_restart());
    screenEl.focus();
  }

  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) |
      (e.getModifierState && e.getModifierState('AltGraph') ? 16 : 0);
  }

  // The keys are the program's while the screen has the focus (or nothing
  // has); elsewhere on the page they are the browser's. Ctrl-F6 moves the
  // focus out of the screen, which takes Tab, Shift-Tab and F6 itself.
  const onScreen = () => document.activeElement === screenEl || document.activeElement === document.body;
  document.addEventListener('keydown', (e) => {
    if (e.isComposing || !onScreen()) return;
    if (e.key === 'F6' && e.ctrlKey && !e.altKey && !e.metaKey && !e.shiftKey) {
      e.preventDefault();
      (hasEnded ? document.getElementById('again') : keysEl.querySelector('summary')).focus();
      return;
    }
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
  // Opening the on-screen keys with a click or tap leaves the keys with the
  // screen; by the keyboard (after Ctrl-F6) the summary takes the focus.
  keysEl.querySelector('summary').addEventListener('pointerdown', (e) => e.preventDefault());
  // A paste is one key the program refuses, as in the terminal.
  screenEl.addEventListener('paste', (e) => {
    e.preventDefault();
    if (hasEnded || !running) return;
    toProgram(() => Module._korvalen_paste());
  });
  // Copied rows end where their text ends, as a terminal copies them.
  document.addEventListener('copy', (e) => {
    const sel = document.getSelection();
    if (!sel || sel.isCollapsed || !screenEl.contains(sel.anchorNode)) return;
    e.clipboardData.setData('text/plain', sel.toString().replace(/ +$/gm, ''));
    e.preventDefault();
  });

  // On-screen keys, as the keyboard would send them.
  // The screen's keys first, then the keypad and the editing keys in the
  // order they are read; where each goes is korvalen.css's grid.
  const KEYS = [
    ['esc', 'Escape', 'Escape'], ['f1', 'F1', 'F1'], ['f2', 'F2', 'F2'], ['f6', 'F6', 'F6'],
    ['f7', 'F7', 'F7'], ['pgup', 'PageUp', 'PageUp'], ['pgdn', 'PageDown', 'PageDown'],
    ['7', 'Digit7', '7'], ['8', 'Digit8', '8'], ['9', 'Digit9', '9'], ['back\u00adspace', 'Backspace', 'Backspace'],
    ['4', 'Digit4', '4'], ['5', 'Digit5', '5'], ['6', 'Digit6', '6'], ['del', 'Delete', 'Delete'],
    ['1', 'Digit1', '1'], ['2', 'Digit2', '2'], ['3', 'Digit3', '3'], ['tab', 'Tab', 'Tab'],
    ['0', 'Digit0', '0'], ['enter', 'Enter', 'Enter'], ['shift-tab', 'Tab', 'Tab', 1],
  ];
  const keyRow = document.getElementById('keyrow');
  for (const [label, code, key, mods] of KEYS) {
    const b = document.createElement('button');
    b.type = 'button';
    b.tabIndex = -1;
    b.textContent = label;
    b.dataset.key = label.replace('\u00ad', '');
    b.style.gridArea = /^\d$/.test(label) ? 'k' + label : b.dataset.key;
    if (/^(F\d|Page|Escape)/.test(code)) b.className = 'screenkey';
    // The screen keeps the focus, so the keyboard still goes to it.
    b.addEventListener('pointerdown', (e) => e.preventDefault());
    b.addEventListener('click', () => {
      if (hasEnded) restart();
      else press(code, key, mods || 0);
    });
    keyRow.appendChild(b);
  }
  const touch = window.matchMedia && matchMedia('(any-pointer: coarse)').matches;
  keysEl.hidden = false;  // hidden when this script does not run: no keys without it
  if (touch) keysEl.open = true;
  const pageEl = document.getElementById('page');
  const belowEl = document.getElementById('below');
  const turnEl = document.getElementById('turn');
  // Said once on a phone held upright that shows a part of the screen:
  // turned, it shows more.
  let turnSaid = true;
  try {
    turnSaid = !touch || localStorage.getItem('korvalen-turn') === '1';
  } catch (e) { /* no storage: say nothing */ }

  // The grid whole, as large as the visible area allows in whole device
  // pixels of font size, and no larger than 2.5 times the user's font size.
  // Where that is smaller than reads well, the screen is a view of the grid
  // at the size that does, as many cells as fit, which follows the cursor
  // and pans with a swipe, the wheel or its scroll bars. Reads well: on a
  // touch screen, held close, characters 6.5 px wide at the default font
  // size; otherwise the user's font size, so that browser zoom, which makes
  // the window fewer CSS pixels, makes the text larger. The visible area is
  // the visual viewport at scale 1: neither pinch zoom nor a layout the
  // screen itself widened changes it.
  let cellWidth = 0;
  let cellHeight = 0;
  let viewCols = COLS;
  let viewRows = ROWS;
  function fit() {
    const vv = window.visualViewport;
    const vw = vv ? vv.width * vv.scale : document.documentElement.clientWidth;
    const vh = vv ? vv.height * vv.scale : document.documentElement.clientHeight;
    const coarse = matchMedia('(pointer: coarse)').matches;
    if (vw > vh) turnEl.hidden = true;
    pageEl.classList.toggle('side', keysEl.open && vw > vh && vh < 600);
    const rem = parseFloat(getComputedStyle(document.documentElement).fontSize);
    // The probe is out of the flow, so that one layout measures it and the
    // rest of the page as they are without it.
    const probe = document.createElement('span');
    probe.textContent = '0'.repeat(COLS);
    probe.style.position = 'absolute';
    probe.style.fontSize = '100px';
    screenEl.appendChild(probe);
    const perPx = probe.getBoundingClientRect().width / 100;
    let below = belowEl.getBoundingClientRect();
    screenEl.removeChild(probe);
    const side = pageEl.classList.contains('side');
    const perChar = perPx / COLS;
    const readable = Math.ceil(coarse ? (6.5 / 16) * rem / perChar : rem);
    // Room for the focus ring, and a margin.
    const w = (side ? vw - below.width - 4 : vw * 0.98) - 6;
    if (vw <= vh && !turnSaid && w / perPx < readable) {
      turnEl.hidden = false;
      turnSaid = true;
      try { localStorage.setItem('korvalen-turn', '1'); } catch (e) { /* said this once only */ }
      below = belowEl.getBoundingClientRect();
    }
    const h = (side ? vh : vh - below.height) * 0.99 - 6;
    const dpr = window.devicePixelRatio || 1;
    const whole = Math.max(4, Math.floor(Math.min(w / perPx, h / (ROWS * 1.25), 2.5 * rem) * dpr) / dpr);
    const viewing = whole < readable;
    const size = viewing ? readable : whole;
    screenEl.style.fontSize = size + 'px';
    cellWidth = perChar * size;
    cellHeight = 1.25 * size;
    screenEl.classList.toggle('view', viewing);
    if (viewing) {
      // Scroll bars (none on a touch screen) on the sides the view pans,
      // beside its cells: each takes `bar` of the room.
      const bar = scrollBar();
      let across = 0;
      let down = 0;
      for (let i = 0; i < 3; i++) {
        viewCols = Math.max(1, Math.min(COLS, Math.floor((w - down) / cellWidth)));
        viewRows = Math.max(1, Math.min(ROWS, Math.floor((h - across) / cellHeight)));
        across = viewCols < COLS ? bar : 0;
        down = viewRows < ROWS ? bar : 0;
      }
      screenEl.style.setProperty('--cols', viewCols);
      screenEl.style.setProperty('--view-rows', viewRows);
      screenEl.style.setProperty('--bar-across', across + 'px');
      screenEl.style.setProperty('--bar-down', down + 'px');
      screenEl.style.overflowX = viewCols < COLS ? 'auto' : 'hidden';
      screenEl.style.overflowY = viewRows < ROWS ? 'auto' : 'hidden';
      follow();
    } else {
      screenEl.style.overflowX = '';
      screenEl.style.overflowY = '';
      screenEl.scrollLeft = 0;
      screenEl.scrollTop = 0;
    }
  }

  // How thick the view's scroll bars are (none on a touch screen).
  function scrollBar() {
    const probe = document.createElement('div');
    probe.className = 'bars';
    screenEl.appendChild(probe);
    const thick = probe.offsetWidth - probe.clientWidth;
    screenEl.removeChild(probe);
    return thick;
  }

  // The view follows the cursor as the terminal's 24 rows do: once the
  // program has taken a key it shows as much of the grid above and to the
  // left of the cursor as it can, with the cursor's cell and the two cells
  // after it. Between keys it stays where the user panned it.
  function follow() {
    if (!screenEl.classList.contains('view')) return;
    // The first of `view` cells in view, so that they end with `cell`
    // (counted from 1) and `after` cells after it where the grid has them.
    const first = (cell, view, cells, after) =>
      Math.max(0, Math.min(cells - view, cell + Math.min(after, view - 1) - view));
    const left = first(cursor.col, viewCols, COLS, 2) * cellWidth;
    const top = first(cursor.row, viewRows, ROWS, 0) * cellHeight;
    if (Math.abs(left - screenEl.scrollLeft) > 0.5 || Math.abs(top - screenEl.scrollTop) > 0.5) {
      screenEl.scrollTo(left, top);
    }
  }
  window.addEventListener('resize', fit);
  if (window.visualViewport) visualViewport.addEventListener('resize', fit);
  keysEl.addEventListener('toggle', fit);
  fit();
  // Again once "loading" has left the room below the screen.
  ready.then(fit);
  screenEl.focus();

  window.Module = {
    korvalenPage: page,
    printErr(text) { console.error(text); },
    ...hooks,
  };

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

  // "loading" until the first screen, and what went wrong, and what to try,
  // when the program cannot load or start. Keys typed before the first screen
  // are dropped; those the program would take do nothing in the browser either
  // (F3-F5, F8-F12 and keys with Ctrl, Alt or Meta stay the browser's). Gives
  // the module's hooks: the WebAssembly from korvalen.wasm beside the page, or
  // from korvalen.wasm.js when the page is a file, which may fetch nothing.
  function loading() {
    // The page's own message, for when this script does not run, gives way.
    const failedEl = document.getElementById('failed');
    failedEl.hidden = true;
    failedEl.classList.remove('late');
    const loadingEl = document.createElement('p');
    loadingEl.setAttribute('role', 'status');
    loadingEl.textContent = 'loading';
    failedEl.before(loadingEl);
    const dropKey = (e) => {
      if (!e.ctrlKey && !e.altKey && !e.metaKey && !/^F([3-58-9]|1[0-2])$/.test(e.key)) e.preventDefault();
    };
    document.addEventListener('keydown', dropKey, true);
    const loaded = () => {
      loadingEl.remove();
      document.removeEventListener('keydown', dropKey, true);
    };
    let hasFailed = false;
    const fail = (what) => {
      if (hasFailed) return;
      hasFailed = true;
      loaded();
      failedEl.textContent = `korvalen could not start: ${what}. Reload the page to try again; if it fails again, try another browser.`;
      failedEl.hidden = false;
    };
    // Installable and offline only over http(s): from a file both would fail.
    // The manifest is linked once the service worker serves the page, so that
    // the browser takes it and its icon from the worker's copies, which are
    // those the page itself loaded: a first visit fetches each file once.
    const linkManifest = () => {
      const manifest = document.createElement('link');
      manifest.rel = 'manifest';
      manifest.href = 'manifest.webmanifest';
      document.head.appendChild(manifest);
    };
    ready.then(() => {
      loaded();
      if (location.protocol === 'file:') return;
      const sw = navigator.serviceWorker;
      if (!sw) {
        linkManifest();
        return;
      }
      if (sw.controller) linkManifest();
      else sw.addEventListener('controllerchange', linkManifest, { once: true });
      sw.register('sw.js').catch((e) => {
        console.warn('korvalen: no offline copy: ' + e);
        if (!sw.controller) linkManifest();
      });
    });
    window.addEventListener('error', (e) => {
      if (e.target instanceof HTMLScriptElement) fail(`${e.target.getAttribute('src')} did not load`);
    }, true);
    if (typeof WebAssembly !== 'object') fail('this browser does not run WebAssembly');

    function fromFile() {
      return new Promise((resolve, reject) => {
        const s = document.createElement('script');
        s.src = 'korvalen.wasm.js';
        s.onload = () => {
          const base64 = window.korvalenWasm;
          delete window.korvalenWasm;
          // The engine's own decoder where there is one: a loop takes ms.
          if (Uint8Array.fromBase64) {
            resolve(Uint8Array.fromBase64(base64));
            return;
          }
          const text = atob(base64);
          const bytes = new Uint8Array(text.length);
          for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
          resolve(bytes);
        };
        s.onerror = reject;
        document.head.appendChild(s);
      });
    }
    // Compiled as soon as it is there, while korvalen.js still loads.
    const compile = (w) => {
      if (!(w instanceof Response)) return WebAssembly.compile(w);
      if (/^application\/wasm/.test(w.headers.get('Content-Type'))) return WebAssembly.compileStreaming(w);
      return w.arrayBuffer().then((b) => WebAssembly.compile(b));
    };
    const fetched = location.protocol === 'file:' ? fromFile() : fetch('korvalen.wasm').then((r) => {
      if (!r.ok) throw new Error(r.status);
      return r;
    });
    const compiled = fetched.then(compile);
    compiled.catch(() => {});  // said once korvalen.js asks for it
    return {
      instantiateWasm(imports, receive) {
        fetched.then(() => compiled.then((m) => WebAssembly.instantiate(m, imports).then((i) => receive(i, m)))
          .catch((e) => fail(`this browser did not run its WebAssembly (${e})`)),
        () => fail('its WebAssembly (korvalen.wasm) did not load'));
        return {};
      },
      onAbort(what) { fail(`it stopped (${what})`); },
      // Runs until the program first waits for a key (INVOKE_RUN=0).
      onRuntimeInitialized() { Module._main(0, 0); },
    };
  }
})();
