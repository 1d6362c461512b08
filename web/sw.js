// The offline worker: keeps every file of one build of the page in a cache named after that
// build, so the game, once opened, starts again without the network, and a page never gets
// files of two builds.
//
// The browser installs a new build's worker beside the one in charge. It fetches the whole
// build into a fresh cache and checks each file against the hash below, so files caught half
// way through a copy onto the server are refused (the browser tries again on a later visit).
// Then it waits while pages of the old build are open: each page is served by one build from
// its start to its end, and a page that has not started the game yet asks the new one to take
// over and loads again (page.js). Once in charge, it deletes the older builds' caches.
'use strict';

// Filled in when the game is built (web/stamp.mjs): the build's version, and its files with
// their SHA-256.
const build = { version: 'unbuilt', files: {} };

const prefix = 'harrowmere-';
const cacheName = prefix + build.version;
// The folder this worker was served from: the build's files sit beside it.
const base = new URL('./', self.location.href).href;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

async function fillCache() {
  const cache = await caches.open(cacheName);
  await Promise.all(Object.entries(build.files).map(async ([name, hash]) => {
    // Asked of the server, not of the browser's HTTP cache, which may hold an older build; a
    // server that answers "not modified" costs no second download.
    const response = await fetch(new URL(name, base), { cache: 'no-cache' });
    if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
    // The server may send a file compressed: the browser has decoded it by now, so the copy
    // kept is the file itself, with its type and true length and no encoding, which is what
    // the page is handed offline (its loading bar counts these bytes).
    const bytes = await response.arrayBuffer();
    const digest = await crypto.subtle.digest('SHA-256', bytes);
    if (hex(digest) !== hash) throw new Error(`${name} on the server is not the one of build ${build.version}`);
    const headers = new Headers({ 'Content-Length': String(bytes.byteLength) });
    const type = response.headers.get('Content-Type');
    if (type) headers.set('Content-Type', type);
    await cache.put(new URL(name, base), new Response(bytes, { status: 200, headers }));
  }));
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    // A worker of the same files (only this script changed) shares the cache of the one in
    // charge: a failed install then leaves that cache alone.
    const shared = await caches.has(cacheName);
    try {
      await fillCache();
    } catch (error) {
      if (!shared) await caches.delete(cacheName);
      throw error;
    }
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(prefix) && name !== cacheName) await caches.delete(name);
    }
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || !request.url.startsWith(base)) return;
  // The address's options (?scenario=..., &fresh) are for page.js: the page is the same file.
  let name = new URL(request.url).pathname.slice(new URL(base).pathname.length);
  if (name === '') name = 'index.html';
  // Anything else (a scenario, a page that is no part of the game) is the network's.
  if (!Object.hasOwn(build.files, name)) return;
  // Looked up without opening the cache: a worker being replaced may still answer a request
  // after its successor deleted its cache, and opening would make that cache again, empty.
  event.respondWith(caches.match(new URL(name, base), { cacheName })
    .then((cached) => cached || fetch(request)));
});
