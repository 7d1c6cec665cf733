// The page offline: every file of both builds is kept in a cache named after the site's
// version, so that after one visit the page loads and draws with the server gone; the deep part
// and the benchmark once they were first fetched. The file lists and the version (a hash of the
// files) are written in when the site is put together.
'use strict';
const kVersion = '@VERSION@';
const kFiles = @FILES@;
const kOnDemand = @ON_DEMAND@;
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

// The page's program loaded on demand (the deep part): kept, then the page told.
self.addEventListener('message', (event) => {
  const keep = ((event.data && event.data.keep) || []).filter((path) => kOnDemand.includes(path));
  event.waitUntil(caches.open(kCache)
    .then((cache) => Promise.all(keep.map((path) => cache.match(path).then((hit) => hit || cache.add(path)))))
    .then(() => event.source && event.source.postMessage({ kept: keep })));
});

// The site's files from the cache (the page itself whatever its query or fragment), the
// network for anything else, or when a file is not in the cache.
self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  let path = url.pathname.startsWith(scope.pathname) ? url.pathname.slice(scope.pathname.length) : null;
  if (path === '') path = 'index.html';
  if (path === null || !(kFiles.includes(path) || kOnDemand.includes(path))) return;
  // A file kept on demand is kept as it first comes.
  event.respondWith(caches.open(kCache).then((cache) => cache.match(path).then((hit) => hit || fetch(event.request)
    .then((response) => {
      if (response.ok && kOnDemand.includes(path)) cache.put(path, response.clone());
      return response;
    }))));
});
