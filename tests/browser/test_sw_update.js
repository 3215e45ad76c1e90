// A new build of the page reaches a browser that keeps the old one: its
// service worker has a new version, takes over at the next visit, and serves
// the new files; the old build's cache goes. Run on a copy of the page, which
// the test changes and versions as the build does.
'use strict';
const assert = require('assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const lib = require('./lib.js');

const source = path.join(__dirname, '..', '..');

lib.run(async (browser) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvalen-page-'));
  fs.cpSync(path.dirname(lib.pagePath()), dir, { recursive: true });
  const server = await lib.serve(dir);
  try {
    const page = await lib.openPage(browser, { url: server.url });
    await page.evaluate(() => navigator.serviceWorker.ready);
    const kept = () => page.evaluate(async () => ({ caches: await caches.keys(),
      css: await (await fetch('korvalen.css')).text(), controlled: !!navigator.serviceWorker.controller }));
    const before = await kept();
    assert.strictEqual(before.caches.length, 1, 'one cache');

    // The next build: one file changed, the worker versioned again.
    fs.appendFileSync(path.join(dir, 'korvalen.css'), '/* the next build */\n');
    execFileSync(process.execPath, [path.join(source, 'cmake', 'web_offline.js'), path.join(source, 'web', 'sw.js'), dir]);
    await page.reload();
    await page.evaluate(() => window.korvalen.ready);
    // The navigation looks for a new worker too; this one asks in any case.
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await page.waitForFunction(async (old) => {
      const keys = await caches.keys();
      return keys.length === 1 && keys[0] !== old;
    }, {}, before.caches[0]);
    await page.reload();
    await page.evaluate(() => window.korvalen.ready);
    const after = await kept();
    assert.strictEqual(after.controlled, true, 'controlled by the new worker');
    assert.ok(after.css.endsWith('/* the next build */\n'), 'the new build\'s file');
    assert.strictEqual(after.caches.length, 1, 'one cache: the old build\'s went');
    assert.deepStrictEqual(page.consoleErrors, [], 'console errors');
  } finally {
    await server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
