// A small static server for the built site, bound to 127.0.0.1 only. Paths are resolved inside the
// site folder and anything that leaves it is refused.
// Usage: node serve.mjs SITE_DIR [PORT]   (PORT 0 picks a free one; the address is printed)
import {createReadStream, statSync} from 'node:fs';
import {createServer} from 'node:http';
import {extname, join, normalize, resolve, sep} from 'node:path';
import {fileURLToPath} from 'node:url';

const kTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
    '.png': 'image/png',
    '.jpg': 'image/jpeg',
    '.mp3': 'audio/mpeg',
    '.txt': 'text/plain; charset=utf-8',
};

// `onServed`, when given, hears of every response: {path, status, bytes}.
export function startServer(siteDir, port = 0, onServed = null) {
    const root = resolve(siteDir);
    const server = createServer((req, res) => {
        let path;
        try {
            path = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
        } catch {
            res.writeHead(400).end();
            return;
        }
        if (path.endsWith('/')) path += 'index.html';
        const file = normalize(join(root, path));
        if (file !== root && !file.startsWith(root + sep)) {
            res.writeHead(403).end();
            return;
        }
        let st;
        try {
            st = statSync(file);
        } catch {
            res.writeHead(404).end();
            return;
        }
        if (!st.isFile()) {
            res.writeHead(404).end();
            return;
        }
        res.writeHead(200, {
            'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
            'Content-Length': st.size,
            'Cache-Control': 'no-cache',
        });
        if (onServed) onServed({path, status: 200, bytes: req.method === 'HEAD' ? 0 : st.size});
        if (req.method === 'HEAD') res.end();
        else createReadStream(file).pipe(res);
    });
    return new Promise((ok, fail) => {
        server.once('error', fail);
        server.listen(port, '127.0.0.1', () => ok(server));
    });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    const [site, port] = process.argv.slice(2);
    if (!site) {
        console.error('usage: node serve.mjs SITE_DIR [PORT]');
        process.exit(2);
    }
    const number = Number(port || 8080);
    if (!Number.isInteger(number) || number < 0 || number > 65535) {
        console.error(`bad port: ${port}`);
        process.exit(2);
    }
    const server = await startServer(site, number);
    console.log(`Slidetown is served at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
}
