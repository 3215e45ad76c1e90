// Before the first screen the page says "loading"; keys typed then are dropped,
// and those the program would take (Tab, F1, Backspace) do nothing in the
// browser either, while the browser's own keys stay the browser's. When the
// script or the WebAssembly does not load, or may not run, the page says so
// and what to try. From the file and over http, each way the WebAssembly comes.
// When page.js itself does not load, or JavaScript is off, the page's own
// text says so, in the window at every size.
'use strict';
const assert = require('assert');
const lib = require('./lib.js');

// The page's status texts, and what became of the keys typed so far.
function state(page) {
  return page.evaluate(() => {
    const visible = (el) => !!el && !el.hidden && el.getBoundingClientRect().height > 0;
    const loading = [...document.querySelectorAll('#below [role=status]')].find((el) => el.textContent === 'loading');
    const failed = document.getElementById('failed');
    return { loading: visible(loading), failed: visible(failed) ? failed.textContent : null,
      keys: window.__keys, focus: document.activeElement && document.activeElement.id };
  });
}

// Opens the page with the requests for `held` kept back until release() and
// those for `aborted` failing; records, for every key, whether its default was
// prevented (seen last, on the window). Each page in a context of its own, so
// that no service worker of an earlier one serves it.
async function open(browser, url, { held = null, aborted = null } = {}) {
  const page = await (await browser.createBrowserContext()).newPage();
  page.consoleErrors = [];
  page.on('console', (m) => { if (m.type() === 'error') page.consoleErrors.push(m.text()); });
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(e));
  page.pageErrors = pageErrors;
  await page.evaluateOnNewDocument(() => {
    window.__keys = [];
    window.addEventListener('keydown', (e) => window.__keys.push([e.key, e.defaultPrevented]));
  });
  await page.setRequestInterception(true);
  let release;
  const released = new Promise((resolve) => { release = resolve; });
  let heldSeen;
  const seen = new Promise((resolve) => { heldSeen = resolve; });
  page.on('request', async (r) => {
    const name = r.url().split('/').pop();
    if (name === aborted) return r.abort();
    if (name === held) {
      heldSeen();
      await released;
    }
    return r.continue();
  });
  // A held script keeps the page from loading: the tests go on once it is asked for.
  const loaded = page.goto(url);
  if (held) {
    await Promise.race([seen, new Promise((resolve, reject) => setTimeout(() => reject(new Error('the page never asked for ' + held)), 10000 * lib.SLOWDOWN))]);
    // The browser may ask for a script before page.js has run.
    await page.waitForFunction(() => window.korvalen);
  } else {
    await loaded;
  }
  page.release = release;
  return page;
}

lib.run(async (browser) => {
  const first = lib.nativeScreens(process.argv[3], [])[0];
  const server = await lib.serve();
  const file = 'file://' + lib.pagePath();
  try {
    const ways = [['file', file, 'korvalen.js'], ['file', file, 'korvalen.wasm.js'], ['http', server.url, 'korvalen.wasm']];
    for (const [where, url, held] of ways) {
      // Loading, with the script or the WebAssembly held back.
      const page = await open(browser, url, { held });
      let s = await state(page);
      assert.strictEqual(s.loading, true, `${where}, ${held} held: "loading" before the first screen`);
      assert.deepStrictEqual((await lib.screen(page)).rows, Array(25).fill(' '.repeat(80)), `${where}, ${held} held: blank while loading`);
      for (const k of ['Tab', 'F1', 'Backspace', '7', 'Shift+Tab', 'F5', 'Alt+ArrowLeft', 'Control+s']) await lib.press(page, k);
      s = await state(page);
      // Modifier keys themselves are recorded too, and stay the browser's.
      assert.deepStrictEqual(s.keys.filter((k) => !['Shift', 'Alt', 'Control'].includes(k[0])),
        [['Tab', true], ['F1', true], ['Backspace', true], ['7', true], ['Tab', true],
          ['F5', false], ['ArrowLeft', false], ['s', false]], `${where}, ${held} held: which keys kept their browser action`);
      assert.strictEqual(s.focus, 'screen', `${where}, ${held} held: Tab while loading left the focus on the screen`);
      page.release();
      await page.evaluate(() => window.korvalen.ready);
      await lib.settled(page);
      assert.strictEqual(lib.diff(first, await lib.screen(page)), '', `${where}, ${held} held: the keys typed while loading were dropped`);
      s = await state(page);
      assert.deepStrictEqual([s.loading, s.failed], [false, null], `${where}, ${held} held: no status once the first screen is up`);
      assert.deepStrictEqual([page.consoleErrors, page.pageErrors], [[], []], `${where}, ${held} held: no errors`);
      // After the first screen Tab is the program's again, and so is F1.
      await lib.press(page, 'F1');
      await lib.settled(page);
      assert.notStrictEqual(lib.diff(first, await lib.screen(page)), '', `${where}, ${held} held: F1 after loading reaches the program`);
      await page.browserContext().close();

      // A script or the WebAssembly that does not load.
      for (const missing of held === 'korvalen.js' ? [] : ['korvalen.js', held]) {
        const p = await open(browser, url, { aborted: missing });
        await p.waitForFunction(() => !document.getElementById('failed').hidden);
        s = await state(p);
        assert.strictEqual(s.loading, false, `${where}, ${missing} missing: "loading" gone`);
        assert.match(s.failed, /^korvalen could not start: .*did not load\. Reload the page.*another browser\.$/,
          `${where}, ${missing} missing: the failure in words`);
        assert.ok(s.failed.includes(missing), `${where}, ${missing} missing: says which file: ${s.failed}`);
        // The browser's keys are the browser's again.
        await lib.press(p, 'Tab');
        assert.deepStrictEqual((await state(p)).keys, [['Tab', false]], `${where}, ${missing} missing: keys`);
        await p.browserContext().close();
      }
    }

    // page.js blocked, and JavaScript off: the page's own message, whole in
    // the window and in the accessibility tree, and nothing that needs the script.
    for (const size of lib.SIZES) {
      for (const how of ['page.js blocked', 'JavaScript off']) {
        const p = await (await browser.createBrowserContext()).newPage();
        await p.setViewport(size);
        if (how === 'JavaScript off') {
          await p.setJavaScriptEnabled(false);
        } else {
          await p.setRequestInterception(true);
          p.on('request', (r) => (r.url().endsWith('/page.js') ? r.abort() : r.continue()));
        }
        await p.goto(server.url);
        // The message waits for the script a moment, so that a slow load does not flash it.
        if (how === 'page.js blocked') await p.waitForFunction(() => document.getElementById('failed').checkVisibility({ visibilityProperty: true }));
        const shown = await p.evaluate(() => [...document.querySelectorAll('#below p, #below details')]
          .filter((el) => el.checkVisibility({ visibilityProperty: true })).map((el) => {
          const b = el.getBoundingClientRect();
          return { text: el.innerText, inside: b.left >= 0 && b.top >= 0 && b.right <= innerWidth && b.bottom <= innerHeight,
            px: parseFloat(getComputedStyle(el).fontSize) };
        }));
        const what = `${size.name}, ${how}`;
        assert.strictEqual(shown.length, 1, `${what}: one text shows: ${JSON.stringify(shown)}`);
        const want = how === 'JavaScript off' ? /^korvalen could not start: JavaScript is off in this browser\. Turn it on/
          : /^korvalen could not start: its script \(page\.js\) did not run\. Reload the page to try again; if it fails again, try another browser\.$/;
        assert.match(shown[0].text, want, `${what}: why, and what to try`);
        assert.ok(shown[0].inside && shown[0].px >= 14, `${what}: readable in the window: ${JSON.stringify(shown[0])}`);
        const tree = await p.accessibility.snapshot();
        const said = [];
        (function walk(n) {
          if (n.role === 'StaticText' || n.role === 'text') said.push(n.name);
          (n.children || []).forEach(walk);
        })(tree);
        assert.ok(said.some((t) => t.startsWith('korvalen could not start: ')), `${what}: in the accessibility tree: ${said}`);
        await p.browserContext().close();
      }
    }

    // WebAssembly that a Content-Security-Policy forbids to run.
    const p = await (await browser.createBrowserContext()).newPage();
    await p.setRequestInterception(true);
    p.on('request', async (r) => {
      if (!r.isNavigationRequest()) return r.continue();
      const res = await fetch(r.url());
      r.respond({ status: 200, contentType: 'text/html', body: await res.text(),
        headers: { 'Content-Security-Policy': "default-src 'self'; style-src 'self'" } });
    });
    await p.goto(server.url);
    await p.waitForFunction(() => !document.getElementById('failed').hidden);
    assert.match(await p.evaluate(() => document.getElementById('failed').textContent),
      /^korvalen could not start: this browser did not run its WebAssembly \(CompileError.*\)\. Reload the page/);
    await p.browserContext().close();
  } finally {
    await server.close();
  }
});
