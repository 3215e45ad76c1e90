// korvalen's service worker: keeps the page's files, so that over http(s) the
// page also opens offline. The build fills in VERSION and FILES (see
// cmake/web_offline.js); a new build is a new cache, and the old one goes.
'use strict';
const VERSION = '@VERSION@';
const FILES = '@FILES@';
const CACHE = 'korvalen-' + VERSION;

self.addEventListener('install', (e) => {
  // Past the browser's HTTP cache, which may still hold the last build's files.
  const fresh = FILES.map((f) => new Request(f, { cache: 'reload' }));
  e.waitUntil(caches.open(CACHE).then((c) => c.addAll(fresh)).then(() => self.skipWaiting()));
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
