// A small static server for the browser build: build-web/ on 127.0.0.1 (or every address
// with --lan, for a phone on the same network), with the right types for wasm and data.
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
      // A new build is picked up on the next load, and a file the browser holds already is
      // answered "not modified" (the offline worker asks for every file of a build).
      const tag = `"${st.size}-${Math.trunc(st.mtimeMs)}"`;
      const headers = { 'Cache-Control': 'no-cache', ETag: tag };
      if (req.headers['if-none-match'] === tag) {
        res.writeHead(304, headers).end();
        return;
      }
      res.writeHead(200, {
        ...headers,
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Content-Length': st.size,
      });
      if (req.method === 'HEAD') {
        res.end();
        return;
      }
      fs.createReadStream(file).pipe(res);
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
