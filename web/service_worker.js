// The page offline: every file of both builds is kept in a cache named after the site's
// version, so that after one visit the page loads and draws with the server gone. The file
// list and the version (a hash of the files) are written in when the site is put together.
'use strict';
const kVersion = '@VERSION@';
const kFiles = @FILES@;
const kCache = 'cardiolux-' + kVersion;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

// Older versions' caches go once this one is in charge.
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('cardiolux-') && n !== kCache)
                                      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The site's files from the cache (the page itself whatever its query or fragment), the
// network for anything else, or when a file is not in the cache.
self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  let path = url.pathname.startsWith(scope.pathname) ? url.pathname.slice(scope.pathname.length) : null;
  if (path === '') path = 'index.html';
  if (path === null || !kFiles.includes(path)) return;
  event.respondWith(caches.open(kCache).then((cache) => cache.match(path))
                      .then((hit) => hit || fetch(event.request)));
});
