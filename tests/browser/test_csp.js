// The page under a strict Content-Security-Policy, sent as a header over http:
// no console errors, no violation reported, the first screen drawn and the
// program taking keys; the service worker registers under it too.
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
  } finally {
    await server.close();
  }
});
