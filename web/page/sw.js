// The page's service worker: it keeps the page's files in a cache named for
// the build, so that the page opens and works with the network off, and
// answers every request for them from there. make web writes the build's
// name and its files into the two constants below; a new build is a new
// sw.js, which the browser installs at the next visit, and whose start
// drops the cache of the build before.
'use strict';
const BUILD = 'scodl-filter-@BUILD@';
const FILES = ['@FILES@'];

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(BUILD)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('scodl-filter-') && k !== BUILD).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (e) => {
  const url = new URL(e.request.url);
  if (e.request.method !== 'GET' || url.origin !== self.location.origin) return;
  e.respondWith((async () => {
    const cache = await caches.open(BUILD);
    // The page's own address is its index.html.
    const scope = new URL(self.registration.scope);
    const key = url.pathname === scope.pathname ? new URL('index.html', scope) : url;
    return (await cache.match(key, { ignoreSearch: true })) || fetch(e.request);
  })());
});
