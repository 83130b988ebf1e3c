// The site's static server for `./play.sh web` and the browser tests: node only, no packages.
//   node web/serve.mjs SITE_FOLDER [--port N] [--host H]
// Sends each file with its type (application/wasm for the game) and the cross-origin isolation
// headers the game's threads need (shared memory), gzip-compressed when the browser accepts it
// as a web server would. Only files inside the site folder are served.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.json': 'application/json', '.png': 'image/png',
  '.jpg': 'image/jpeg', '.jpeg': 'image/jpeg', '.css': 'text/css', '.ico': 'image/x-icon',
};
const compressible = new Set(['.html', '.js', '.mjs', '.wasm', '.data', '.json', '.css']);

export function startServer(root, port, host = '127.0.0.1') {
  const site = fs.realpathSync(root);
  const gzipped = new Map();  // file -> {mtime, body}
  const server = http.createServer((req, res) => {
    const headers = {
      'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp',
      'Cross-Origin-Resource-Policy': 'same-origin',
      'Cache-Control': 'no-cache',
    };
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, headers).end();
      return;
    }
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400, headers).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    let file;
    try {
      file = fs.realpathSync(path.join(site, name));
    } catch {
      res.writeHead(404, headers).end('not found');
      return;
    }
    if (file !== site && !file.startsWith(site + path.sep)) {
      res.writeHead(404, headers).end('not found');
      return;
    }
    const stat = fs.statSync(file);
    if (!stat.isFile()) {
      res.writeHead(404, headers).end('not found');
      return;
    }
    const ext = path.extname(file).toLowerCase();
    headers['Content-Type'] = types[ext] || 'application/octet-stream';
    let body = fs.readFileSync(file);
    if (compressible.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      let cached = gzipped.get(file);
      if (!cached || cached.mtime !== stat.mtimeMs) {
        cached = { mtime: stat.mtimeMs, body: zlib.gzipSync(body, { level: 9 }) };
        gzipped.set(file, cached);
      }
      body = cached.body;
      headers['Content-Encoding'] = 'gzip';
      headers['Vary'] = 'Accept-Encoding';
    }
    headers['Content-Length'] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

if (process.argv[1] && import.meta.url === new URL(`file://${path.resolve(process.argv[1])}`).href) {
  const args = process.argv.slice(2);
  const root = args.find((a, i) => !a.startsWith('--') && !(i > 0 && args[i - 1].startsWith('--')));
  const flag = (n, d) => (args.includes(n) ? args[args.indexOf(n) + 1] : d);
  const port = Number(flag('--port', '8080'));
  const host = flag('--host', '127.0.0.1');
  if (!root || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node web/serve.mjs SITE_FOLDER [--port N] [--host H]');
    process.exit(2);
  }
  const server = await startServer(root, port, host);
  console.log(`haulpark is served at http://${host}:${server.address().port}/ (Ctrl-C stops)`);
}
