// The page's service worker: keeps one whole version of the app's files, so a visit without a
// network starts from them. A new version (tools/web.sh writes the files' hash below) is cached
// whole beside the old one while the old one still serves its open pages, takes over when they
// are gone, and deletes the old files; a page never mixes the files of two versions.
"use strict";
const VERSION = "@VERSION@";
const CACHE = "quillmere-" + VERSION;
const FILES = ["./", "quillmere-page.js", "quillmere.js", "quillmere.wasm", "quillmere.data", "manifest.webmanifest",
  "icon.png", "icon-192.png", "icon-512.png"];

self.addEventListener("install", (event) => {
  // Fetched past the browser's HTTP cache, so the version cached is the version this worker names.
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: "reload" })))));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys().then((keys) => Promise.all(keys.filter((k) => k.startsWith("quillmere-") && k !== CACHE).map((k) => caches.delete(k))))
  );
});

// The app's own files from the cache (the page at its address whatever its options); anything
// else, and a file the cache lacks, from the network.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== self.location.origin) return;
  const root = new URL("./", self.registration.scope).pathname;
  const page = request.mode === "navigate" && (url.pathname === root || url.pathname === root + "index.html");
  const kept = page ? caches.match("./", { cacheName: CACHE }) : caches.match(request, { cacheName: CACHE, ignoreSearch: true });
  event.respondWith(kept.then((hit) => hit || fetch(request)));
});
