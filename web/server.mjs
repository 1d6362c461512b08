// A small static server for the browser build: build-web/ on 127.0.0.1 (or every address
// with --lan, for a phone on the same network), with the right types for wasm and data, and
// the build's brotli or gzip copy of a file to a browser that takes it.
//   node web/server.mjs [--root build-web] [--port 8080] [--lan]
// Also used by the browser tests, which start it on a port of their own.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.scn': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
};

/// The build's compressed copy of `file` (FILE.br, else FILE.gz) that the browser accepts, or
/// null. A copy older than its file belongs to an earlier build and is never sent.
function compressedCopy(file, st, accepted) {
  const accepts = (name) => (accepted || '').split(',').some((part) => {
    const [coding, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    return coding.trim() === name && !(q && Number(q.slice(2)) === 0);
  });
  for (const [encoding, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
    if (!accepts(encoding)) continue;
    try {
      const copy = fs.statSync(file + suffix);
      if (copy.isFile() && copy.mtimeMs >= st.mtimeMs) return { encoding, file: file + suffix, st: copy };
    } catch {
      // no copy in this encoding
    }
  }
  return null;
}

/// Serves `root`; resolves with the server once it listens.
export function serve({ root, port = 8080, host = '127.0.0.1' }) {
  const base = path.resolve(root);
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.resolve(base, '.' + name);
    // Nothing outside the build folder is ever served.
    if (file !== base && !file.startsWith(base + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
        return;
      }
      const copy = compressedCopy(file, st, req.headers['accept-encoding']);
      const sent = copy ? copy.st : st;
      // A new build is picked up on the next load, and a file the browser holds already is
      // answered "not modified" (the offline worker asks for every file of a build). Each
      // encoding is a version of its own.
      const tag = `"${copy ? copy.encoding + '-' : ''}${sent.size}-${Math.trunc(sent.mtimeMs)}"`;
      const headers = { 'Cache-Control': 'no-cache', ETag: tag, Vary: 'Accept-Encoding' };
      if (req.headers['if-none-match'] === tag) {
        res.writeHead(304, headers).end();
        return;
      }
      res.writeHead(200, {
        ...headers,
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Content-Length': sent.size,
        // The page's loading bar counts the bytes it gets, which the browser has decoded.
        ...(copy ? { 'Content-Encoding': copy.encoding, 'X-Decoded-Length': st.size } : {}),
      });
      if (req.method === 'HEAD') {
        res.end();
        return;
      }
      fs.createReadStream(copy ? copy.file : file).pipe(res);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

function lanAddresses() {
  const out = [];
  for (const list of Object.values(os.networkInterfaces())) {
    for (const a of list || []) {
      if (a.family === 'IPv4' && !a.internal) out.push(a.address);
    }
  }
  return out;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const args = process.argv.slice(2);
  const value = (flag, fallback) => {
    const i = args.indexOf(flag);
    return i >= 0 && args[i + 1] ? args[i + 1] : fallback;
  };
  const root = value('--root', 'build-web');
  const port = Number(value('--port', '8080'));
  const lan = args.includes('--lan');
  if (!fs.existsSync(path.join(root, 'harrowmere.wasm'))) {
    console.error(`serve: ${root}/ holds no build; run scripts/web build first`);
    process.exit(1);
  }
  const server = await serve({ root, port, host: lan ? '0.0.0.0' : '127.0.0.1' });
  const actual = server.address().port;
  console.log(`Harrowmere is served at http://127.0.0.1:${actual}/`);
  if (lan) {
    for (const a of lanAddresses()) console.log(`  on the same network:  http://${a}:${actual}/`);
  }
  console.log('Ctrl+C stops the server.');
}
