// The page under a strict Content-Security-Policy, sent as a header over http:
// no console errors, no violation reported, the first screen drawn and the
// program taking keys; the service worker registers under it too. The page
// carries the same policy in a meta element, in force where the server sends
// none: an inline script, an inline style and eval are refused. (The size of
// the window changes none of this: one size.)
'use strict';
const assert = require('assert');
const lib = require('./lib.js');

const POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'";

lib.run(async (browser) => {
  const server = await lib.serve();
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      window.__violations = [];
      document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(`${e.violatedDirective} ${e.blockedURI}`));
    });
    // Every response of the page gets the policy.
    await page.setRequestInterception(true);
    page.on('request', async (r) => {
      const res = await fetch(r.url());
      const headers = Object.fromEntries(res.headers);
      headers['content-security-policy'] = POLICY;
      r.respond({ status: res.status, headers, body: Buffer.from(await res.arrayBuffer()) });
    });
    const got = [];
    page.on('response', (r) => got.push(r.headers()['content-security-policy'] === POLICY));
    await lib.openPage(browser, { url: server.url, page });

    const first = lib.nativeScreens(process.argv[3], ['F1']);
    assert.strictEqual(lib.diff(first[0], await lib.screen(page)), '', 'the first screen');
    await lib.press(page, 'F1');
    await lib.settled(page);
    assert.strictEqual(lib.diff(first[1], await lib.screen(page)), '', 'F1: the help page');
    assert.deepStrictEqual(await page.evaluate(() => window.__violations), [], 'violations');
    assert.deepStrictEqual(page.consoleErrors, [], 'console errors');
    assert.ok(got.length >= 5 && got.every(Boolean), 'every response had the policy');
    await page.evaluate(() => navigator.serviceWorker.ready);
    assert.deepStrictEqual(page.consoleErrors, [], 'console errors once the service worker is there');
    await page.close();

    // No header: the page's own policy.
    const plain = await (await browser.createBrowserContext()).newPage();
    await plain.evaluateOnNewDocument(() => {
      window.__violations = [];
      document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective));
    });
    const headers = [];
    plain.on('response', (r) => headers.push(r.headers()['content-security-policy']));
    await lib.openPage(browser, { url: server.url, page: plain });
    assert.deepStrictEqual(headers.filter(Boolean), [], 'the server sends no policy');
    assert.strictEqual(await plain.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content), POLICY,
      'the page\'s policy is the header\'s');
    await lib.press(plain, 'F1');
    await lib.settled(plain);
    assert.strictEqual(lib.diff(first[1], await lib.screen(plain)), '', 'own policy: F1, the help page');
    assert.deepStrictEqual([await plain.evaluate(() => window.__violations), plain.consoleErrors], [[], []],
      'own policy: the page itself breaks none of it');
    const refused = await plain.evaluate(() => {
      const s = document.createElement('script');
      s.textContent = 'window.__inline = true;';
      document.head.appendChild(s);
      const p = document.createElement('p');
      p.setAttribute('style', 'color: rgb(255, 0, 0)');
      document.body.appendChild(p);
      p.setAttribute('onclick', 'window.__handler = true;');
      p.click();
      // A string to run later is eval (this evaluation itself may eval).
      setTimeout('window.__later = true;', 0);
      return new Promise((resolve) => setTimeout(() => resolve({ inline: window.__inline === true,
        style: getComputedStyle(p).color === 'rgb(255, 0, 0)', handler: window.__handler === true,
        evaluated: window.__later === true }), 50));
    });
    assert.deepStrictEqual(refused, { inline: false, style: false, handler: false, evaluated: false }, 'own policy: refused');
    await plain.waitForFunction(() => window.__violations.length >= 4);
    assert.deepStrictEqual((await plain.evaluate(() => window.__violations)).sort(),
      ['script-src', 'script-src-attr', 'script-src-elem', 'style-src-attr'], 'own policy: the violations');
  } finally {
    await server.close();
  }
});
