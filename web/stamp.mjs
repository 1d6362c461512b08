// Names a build of the page after its files: writes BUILD_DIR/sw.js, the offline worker, from
// web/sw.js with the SHA-256 of every file the page needs and a version made of them all. A
// change to any one file is then a new worker with a cache of its own, and the browser, which
// compares the worker's bytes on each visit, finds it.
//   node web/stamp.mjs BUILD_DIR
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

/// Everything a page of the game loads, kept together in one cache. The scenarios are left
/// out: they are test fixtures, fetched from the server when a page asks for one.
export const offlineFiles = ['index.html', 'page.js', 'page.css', 'manifest.webmanifest',
  'icon-192.png', 'icon-512.png', 'icon-maskable-512.png', 'harrowmere.js', 'harrowmere.wasm',
  'harrowmere.data'];

const template = path.join(path.dirname(new URL(import.meta.url).pathname), 'sw.js');

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

/// Writes the worker of the build in `buildDir`; returns the build's version.
export function stamp(buildDir) {
  const files = {};
  for (const name of offlineFiles) files[name] = sha256(fs.readFileSync(path.join(buildDir, name)));
  const version = sha256(JSON.stringify(files)).slice(0, 16);
  const text = fs.readFileSync(template, 'utf8');
  const line = /^const build = .*;$/m;
  if (!line.test(text)) throw new Error(`${template} has no "const build = ...;" line to fill in`);
  const out = text.replace(line, () => `const build = ${JSON.stringify({ version, files })};`);
  // Renamed into place, so a server never hands out half a worker.
  const target = path.join(buildDir, 'sw.js');
  fs.writeFileSync(target + '.tmp', out);
  fs.renameSync(target + '.tmp', target);
  return version;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  if (process.argv.length !== 3) {
    console.error('usage: node web/stamp.mjs BUILD_DIR');
    process.exit(2);
  }
  stamp(process.argv[2]);
}
