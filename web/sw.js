// korvalen's service worker: keeps the page's files, so that over http(s) the
// page also opens offline. The build fills in VERSION and FILES (see
// cmake/web_offline.js); a new build is a new cache, and the old one goes.
'use strict';
const VERSION = '@VERSION@';
// The files kept, each with the digest of this build's copy.
const FILES = '@FILES@';
const CACHE = 'korvalen-' + VERSION;

// A file as the first load fetched it, from the browser's HTTP cache, so that
// a first visit downloads nothing twice; fetched again when the HTTP cache
// has none or another build's copy (its digest differs).
async function keep(cache, name, url) {
  const integrity = FILES[name];
  let res = await fetch(url, { cache: 'force-cache', integrity }).catch(() => null);
  if (!res || !res.ok) res = await fetch(url, { cache: 'reload', integrity });
  if (!res.ok) throw new Error(`${name}: ${res.status}`);
  await cache.put(name, res);
}

self.addEventListener('install', (e) => {
  e.waitUntil((async () => {
    // The page itself as it was opened: the folder's address stands for index.html.
    const folder = new URL('./', self.location).href;
    const pages = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
    const opened = pages.some((p) => p.url.split('#')[0] === folder) ? folder : 'index.html';
    const cache = await caches.open(CACHE);
    await Promise.all(Object.keys(FILES).map((f) => keep(cache, f, f === 'index.html' ? opened : f)));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('korvalen-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The kept copy first: the files of one build belong together.
self.addEventListener('fetch', (e) => {
  const req = e.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  e.respondWith(caches.open(CACHE).then(async (c) => {
    const kept = await c.match(req, { ignoreSearch: true }) ||
      (req.mode === 'navigate' && await c.match('index.html'));
    return kept || fetch(req);
  }));
});
