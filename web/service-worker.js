// Keeps the page for playing offline: every file is fetched fresh when the network answers, and
// the copy kept from the last answer serves when it does not.
'use strict';
const store = 'sling-page';

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(store).then((cache) =>
    cache.addAll(['./', 'index.html', 'page.js', 'sling.js', 'sling.wasm', 'sling.data', 'manifest.webmanifest', 'icon.svg'])));
  self.skipWaiting();
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(store).then((cache) => cache.put(request, copy));
    }
    return response;
  }).catch(() => caches.match(request, {ignoreSearch: true}).then((kept) => kept || Response.error())));
});
