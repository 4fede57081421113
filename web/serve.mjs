// A small static server for the built site, bound to 127.0.0.1 only. Paths are resolved inside the
// site folder and anything that leaves it is refused. A file's precompressed copy (NAME.br, NAME.gz)
// is sent when the browser takes that encoding; every answer has validators (ETag, Last-Modified)
// and a conditional request for an unchanged file gets 304. Files under v/ carry their content's
// hash in their name and may be kept for ever; anything else is checked again on each use.
// Usage: node serve.mjs SITE_DIR [PORT]   (PORT 0 picks a free one; the address is printed)
import {createHash} from 'node:crypto';
import {createReadStream, readFileSync, statSync} from 'node:fs';
import {createServer} from 'node:http';
import {extname, join, normalize, resolve, sep} from 'node:path';
import {fileURLToPath} from 'node:url';

const kTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.bundle': 'application/octet-stream',
    '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
    '.png': 'image/png',
    '.jpg': 'image/jpeg',
    '.mp3': 'audio/mpeg',
    '.txt': 'text/plain; charset=utf-8',
};
const kEncodings = [['br', '.br'], ['gzip', '.gz']];

// Strong validators from the content, remembered while the file's size and time stay the same.
const tags = new Map();
function etagOf(file, st) {
    const key = `${file}:${st.size}:${st.mtimeMs}`;
    if (!tags.has(key)) tags.set(key, '"' + createHash('sha256').update(readFileSync(file)).digest('base64url').slice(0, 22) + '"');
    return tags.get(key);
}

function statFile(file) {
    try {
        const st = statSync(file);
        return st.isFile() ? st : null;
    } catch {
        return null;
    }
}

// The encodings the request accepts (q=0 refuses one).
function accepted(header) {
    const out = new Set();
    for (const part of String(header || '').split(',')) {
        const [name, ...params] = part.trim().split(';');
        const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
        if (name && !(q && Number(q.slice(2)) === 0)) out.add(name.trim().toLowerCase());
    }
    return out;
}

// `onServed`, when given, hears of every answer: {path, status, bytes, encoding, at}.
export function startServer(siteDir, port = 0, onServed = null) {
    const root = resolve(siteDir);
    const server = createServer((req, res) => {
        const at = Date.now();
        let path;
        try {
            path = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
        } catch {
            res.writeHead(400).end();
            return;
        }
        if (req.method !== 'GET' && req.method !== 'HEAD') {
            res.writeHead(405, {Allow: 'GET, HEAD'}).end();
            return;
        }
        if (path.endsWith('/')) path += 'index.html';
        const file = normalize(join(root, path));
        if (file !== root && !file.startsWith(root + sep)) {
            res.writeHead(403).end();
            return;
        }
        const st = statFile(file);
        if (!st) {
            res.writeHead(404).end();
            if (onServed) onServed({path, status: 404, bytes: 0, encoding: null, at});
            return;
        }
        const takes = accepted(req.headers['accept-encoding']);
        let body = file, size = st.size, encoding = null;
        for (const [name, ext] of kEncodings) {
            const packed = takes.has(name) && statFile(file + ext);
            if (packed) {
                body = file + ext, size = packed.size, encoding = name;
                break;
            }
        }
        const etag = etagOf(file, st).replace(/"$/, encoding ? `-${encoding}"` : '"');
        const headers = {
            'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
            'ETag': etag,
            'Last-Modified': st.mtime.toUTCString(),
            'Cache-Control': path.startsWith('/v/') ? 'public, max-age=31536000, immutable' : 'no-cache',
            'Vary': 'Accept-Encoding',
        };
        const match = req.headers['if-none-match'];
        const since = Date.parse(req.headers['if-modified-since'] || '');
        const fresh = match !== undefined ? match.split(',').some((t) => t.trim().replace(/^W\//, '') === etag)
                                          : !Number.isNaN(since) && Math.floor(st.mtimeMs / 1000) * 1000 <= since;
        if (fresh) {
            res.writeHead(304, headers).end();
            if (onServed) onServed({path, status: 304, bytes: 0, encoding, at});
            return;
        }
        if (encoding) headers['Content-Encoding'] = encoding;
        headers['Content-Length'] = size;
        res.writeHead(200, headers);
        if (onServed) onServed({path, status: 200, bytes: req.method === 'HEAD' ? 0 : size, encoding, at});
        if (req.method === 'HEAD') res.end();
        else createReadStream(body).pipe(res);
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
