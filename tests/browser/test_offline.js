// Over http the page is installable and keeps working offline: a first visit
// asks for each of its files once (the service worker keeps what the page
// loaded, the PNG icons are not asked for); its manifest, linked once the
// worker serves the page, parses without errors, names the page, its theme
// colour and icons that load at the sizes it says; a reload with the server
// gone shows the program, which takes keys. From a file there is no manifest
// link and no service worker (both would fail there).
'use strict';
const assert = require('assert');
const lib = require('./lib.js');

// Width and height from a PNG's IHDR chunk.
function pngSize(b) {
  assert.strictEqual(b.subarray(0, 8).toString('hex'), '89504e470d0a1a0a', 'a PNG signature');
  assert.strictEqual(b.subarray(12, 16).toString(), 'IHDR');
  return `${b.readUInt32BE(16)}x${b.readUInt32BE(20)}`;
}

lib.run(async (browser) => {
  const screens = lib.nativeScreens(process.argv[3], ['1']);
  const server = await lib.serve(undefined, { gzip: true });
  let closed = false;
  try {
    const page = await lib.openPage(browser, { url: server.url });
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller && document.querySelector('link[rel=manifest]'));

    // The manifest, as the browser parses it.
    const cdp = await page.createCDPSession();
    const app = await cdp.send('Page.getAppManifest');
    assert.ok(app.url, 'the page links a manifest');
    const installable = await cdp.send('Page.getInstallabilityErrors');
    assert.deepStrictEqual(installable.installabilityErrors, [], 'installable');

    // The first visit: each file once, the page's or the worker's, and the
    // PNG icons not at all (the size of the window changes none of this).
    const first = server.log.map((e) => e.name);
    const bytes = server.log.reduce((n, e) => n + e.bytes, 0);
    console.log(`first visit: ${first.length} requests, ${bytes} bytes gzip: ${first.join(' ')}`);
    assert.deepStrictEqual([...first].sort(), ['icon.svg', 'index.html', 'korvalen.css', 'korvalen.js', 'korvalen.wasm',
      'manifest.webmanifest', 'page.js', 'sw.js'], 'the files a first visit asks for, each once');
    assert.ok(server.log.every((e) => e.ok), 'every file was there');
    assert.deepStrictEqual(app.errors, [], 'manifest parse errors');
    const manifest = JSON.parse(app.data);
    assert.strictEqual(manifest.name, 'korvalen');
    assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/i);
    assert.strictEqual(await page.$eval('meta[name=theme-color]', (m) => m.content), manifest.theme_color,
      'the page has the manifest\'s theme colour');
    assert.ok((await page.$eval('meta[name=description]', (m) => m.content)).length > 40, 'a meta description');
    const icons = manifest.icons.map((i) => [i.src, i.type, i.sizes]);
    assert.deepStrictEqual(icons, [['icon.svg', 'image/svg+xml', 'any'], ['icon-192.png', 'image/png', '192x192'],
      ['icon-512.png', 'image/png', '512x512']]);
    for (const [src, type, sizes] of icons) {
      const res = await fetch(new URL(src, app.url));
      assert.strictEqual(res.status, 200, src);
      assert.strictEqual(res.headers.get('content-type'), type, src);
      const body = Buffer.from(await res.arrayBuffer());
      if (type === 'image/png') assert.strictEqual(pngSize(body), sizes, src);
    }
    // Each icon draws in the browser; the favicon is the SVG.
    const drawn = await page.evaluate((srcs) => Promise.all(srcs.map((src) => {
      const img = new Image();
      img.src = src;
      return img.decode().then(() => `${img.naturalWidth}x${img.naturalHeight}`, () => 'no image');
    })), icons.map((i) => i[0]));
    assert.deepStrictEqual(drawn, ['128x128', '192x192', '512x512'], 'icons drawn');
    assert.strictEqual(await page.$eval('link[rel=icon]', (l) => l.getAttribute('href')), 'icon.svg');

    // Offline: the server ends and the page reloads from the service worker.
    await server.close();
    closed = true;
    await page.reload();
    await page.evaluate(() => window.korvalen.ready);
    assert.strictEqual(lib.diff(screens[0], await lib.screen(page)), '', 'offline: the first screen');
    await lib.press(page, '1');
    await lib.settled(page);
    assert.strictEqual(lib.diff(screens[1], await lib.screen(page)), '', 'offline: a key');
    assert.deepStrictEqual(page.consoleErrors, [], 'console errors');
    await page.close();

    // From the file: neither.
    const filePage = await browser.newPage();
    const asked = [];
    filePage.on('request', (r) => asked.push(r.url().split('/').pop()));
    await lib.openPage(browser, { page: filePage });
    await lib.press(filePage, '1');
    await lib.settled(filePage);
    assert.deepStrictEqual(await filePage.evaluate(() => !!document.querySelector('link[rel=manifest]')), false,
      'file: no manifest');
    assert.deepStrictEqual(asked.filter((f) => /^(sw\.js|manifest\.webmanifest)$/.test(f)), [],
      'file: no service worker or manifest asked for');
    assert.deepStrictEqual(filePage.consoleErrors, [], 'file: console errors');
  } finally {
    if (!closed) await server.close();
  }
});
