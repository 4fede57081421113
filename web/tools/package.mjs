// Builds the served site from the host-generated res/, the program and the shell page.
//   node package.mjs --site DIR --res DIR --shell DIR --program DIR --pictures FILE --icon-tool FILE
//
// Everything the page loads that changes with a build goes under v/ with its content's hash in the
// name, so the server may let browsers keep it for ever; the page (page.js) gets the table of those
// names. Resources travel in bundles (one request each; see readBundle in page.js): "common" (fonts,
// locales, configuration) and, for each picture set, "first" (what the menu and the opening of a game
// draw, before the first frame), then "game" and "rest" (streamed after it, see the pictures list).
// Sounds stay single files, fetched when first played and precached by the service worker. Text and
// program files are stored beside themselves precompressed (.br, .gz) where that saves something.
import {createHash} from 'node:crypto';
import {execFileSync} from 'node:child_process';
import {copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync} from 'node:fs';
import {basename, dirname, extname, join, relative} from 'node:path';
import {promisify} from 'node:util';
import zlib from 'node:zlib';

const brotli = promisify(zlib.brotliCompress);
const gzip = promisify(zlib.gzip);

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const need of ['site', 'res', 'shell', 'program', 'pictures', 'icon-tool']) {
    if (!args[need]) {
        console.error(`package.mjs: --${need} is not set`);
        process.exit(2);
    }
}
const site = args.site;
const res = args.res;
const kSets = {sd: 'SD', hd: 'HD', hdr: 'HDR'};
const kPackages = ['first', 'game', 'rest'];
const kCompressed = new Set(['.js', '.wasm', '.bundle', '.html', '.css', '.json', '.webmanifest', '.txt', '.svg']);

function fail(message) {
    console.error('package.mjs: ' + message);
    process.exit(1);
}

function walk(dir) {
    const out = [];
    for (const name of readdirSync(dir, {withFileTypes: true})) {
        const p = join(dir, name.name);
        if (name.isDirectory()) out.push(...walk(p));
        else if (name.isFile()) out.push(p);
    }
    return out.sort();
}

function writeIfChanged(path, data) {
    mkdirSync(dirname(path), {recursive: true});
    if (existsSync(path) && readFileSync(path).equals(Buffer.from(data))) return;
    writeFileSync(path, data);
}

const hashOf = (data) => createHash('sha256').update(data).digest('hex');

// The served files of this build, by name under the site; everything else under v/ is stale.
const served = new Set();
// Logical name → served URL, for the page.
const table = {};

// Stores `data` as v/STEM.HASH.EXT and records it under `logical`.
function version(logical, data) {
    const ext = extname(logical);
    const stem = basename(logical, ext);
    const sub = dirname(logical) === '.' ? '' : dirname(logical).replace(/^res\//, '') + '/';
    const name = `v/${sub}${stem}.${hashOf(data).slice(0, 12)}${ext}`;
    writeIfChanged(join(site, name), data);
    served.add(name);
    table[logical] = name;
    return name;
}

// The size of a PNG or JPEG from its header; null for anything else.
function pictureSize(data) {
    if (data.length >= 24 && data.readUInt32BE(0) === 0x89504e47 && data.toString('latin1', 12, 16) === 'IHDR')
        return [data.readUInt32BE(16), data.readUInt32BE(20)];
    if (data.length >= 4 && data[0] === 0xff && data[1] === 0xd8) {
        for (let i = 2; i + 9 < data.length;) {
            if (data[i] !== 0xff) return null;
            const marker = data[i + 1];
            const length = data.readUInt16BE(i + 2);
            if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc)
                return [data.readUInt16BE(i + 7), data.readUInt16BE(i + 5)];
            i += 2 + length;
        }
    }
    return null;
}

// A bundle: a little-endian length, a JSON list of [path, size] and the files one after another.
function bundle(entries) {
    const index = Buffer.from(JSON.stringify(entries.map(([path, data]) => [path, data.length])));
    const head = Buffer.alloc(4);
    head.writeUInt32LE(index.length);
    return Buffer.concat([head, index, ...entries.map(([, data]) => data)]);
}

// Which package of a set a picture goes in, by the rules of the pictures list ("PACKAGE GLOB" lines;
// the first match decides, `*` stops at a slash, anything unmatched goes in the last package).
function readRules(file) {
    return readFileSync(file, 'utf8').split('\n')
        .map((l) => l.trim()).filter((l) => l && !l.startsWith('#'))
        .map((l) => {
            const [pkg, glob] = l.split(/\s+/);
            if (!kPackages.includes(pkg) || !glob) fail(`bad line in ${file}: ${l}`);
            let re = '';
            for (let i = 0; i < glob.length; ++i) {
                const c = glob[i];
                if (c === '*') re += '[^/]*';
                else if (c === '?') re += '[^/]';
                else if (c === '[') {
                    const end = glob.indexOf(']', i);
                    if (end < 0) fail(`bad pattern in ${file}: ${glob}`);
                    re += glob.slice(i, end + 1);
                    i = end;
                } else re += c.replace(/[.+^${}()|\\]/g, '\\$&');
            }
            return {pkg, re: new RegExp('^' + re + '$')};
        });
}

const rules = readRules(args.pictures);
const packageOf = (path) => (rules.find((r) => r.re.test(path)) || {pkg: kPackages[kPackages.length - 1]}).pkg;

// --- sounds: one file each, fetched when first played -------------------------------------------
const sounds = [];
for (const file of walk(join(res, 'sounds')).filter((f) => f.endsWith('.mp3'))) {
    const logical = 'res/sounds/' + basename(file);
    version(logical, readFileSync(file));
    sounds.push(logical);
}

// --- the common bundle ----------------------------------------------------------------------------
const common = [];
for (const dir of ['fonts', 'locales', 'config'])
    for (const file of walk(join(res, dir))) common.push(['/app/res/' + relative(res, file), readFileSync(file)]);
// The game looks sounds up among its files; they live on the server (WebFiles).
common.push(['/app/streamed.txt', Buffer.from(sounds.join('\n') + '\n')]);
version('common.bundle', bundle(common));

// --- the picture sets -----------------------------------------------------------------------------
const sizes = {};
for (const [set, folder] of Object.entries(kSets)) {
    const root = join(res, folder);
    if (!existsSync(root)) fail(`no resources in ${root}`);
    const parts = Object.fromEntries(kPackages.map((p) => [p, []]));
    const arriving = [];
    for (const file of walk(root)) {
        const path = relative(root, file);
        const data = readFileSync(file);
        const pkg = packageOf(path);
        const target = `/app/res/${folder}/${path}`;
        parts[pkg].push([target, data]);
        if (pkg === 'first') continue;
        const size = pictureSize(data);
        if (!size) fail(`${file} is streamed after the first frame but is no PNG or JPEG picture`);
        arriving.push(`${size[0]} ${size[1]} ${target}`);
    }
    // The pictures still on their way when the game starts, with their sizes (WebFiles).
    parts.first.push(['/app/arriving.txt', Buffer.from(arriving.join('\n') + '\n')]);
    sizes[set] = {};
    for (const pkg of kPackages) {
        const data = bundle(parts[pkg]);
        version(`${set}-${pkg}.bundle`, data);
        sizes[set][pkg] = data.length;
    }
}

// --- the program ----------------------------------------------------------------------------------
for (const name of ['slidetown.js', 'slidetown.wasm']) {
    const file = join(args.program, name);
    if (!existsSync(file)) fail(`${file} is missing`);
    version(name, readFileSync(file));
}

// --- home-screen icons, drawn from the generated art ----------------------------------------------
const iconSource = join(res, 'HDR/ui/main_build_1.png');
for (const size of [192, 512]) {
    const icon = join(site, `icons/icon-${size}.png`);
    mkdirSync(dirname(icon), {recursive: true});
    const stale = !existsSync(icon) || statSync(args['icon-tool']).mtimeMs > statSync(icon).mtimeMs ||
                  statSync(iconSource).mtimeMs > statSync(icon).mtimeMs;
    if (stale) execFileSync(args['icon-tool'], [iconSource, String(size), icon], {stdio: 'inherit'});
}

// --- the shell: the page with its table, and the service worker -----------------------------------
const shell = args.shell;
for (const name of ['index.html', 'page.css', 'manifest.webmanifest'])
    writeIfChanged(join(site, name), readFileSync(join(shell, name)));
const page = readFileSync(join(shell, 'page.js'), 'utf8');
if (!page.includes('/*@BUILD@*/')) fail('page.js has no /*@BUILD@*/ marker');
writeIfChanged(join(site, 'page.js'), page.replace('/*@BUILD@*/{}', JSON.stringify(table)));

const shellFiles = ['./', 'page.js', 'page.css', 'manifest.webmanifest', 'icons/icon-192.png', 'icons/icon-512.png'];
const core = ['slidetown.js', 'slidetown.wasm', 'common.bundle'].map((n) => table[n]);
const setFiles = Object.fromEntries(Object.keys(kSets).map((s) => [s, kPackages.map((p) => table[`${s}-${p}.bundle`])]));
const everything = [...shellFiles.filter((f) => f !== './'), 'index.html', ...Object.values(table)].sort()
    .map((f) => f + '=' + hashOf(readFileSync(join(site, f))));
const buildVersion = hashOf(everything.join('\n')).slice(0, 16);
const worker = readFileSync(join(shell, 'sw.js.in'), 'utf8')
    .replace('@VERSION@', buildVersion)
    .replace('@SHELL@', JSON.stringify(shellFiles))
    .replace('@CORE@', JSON.stringify(core))
    .replace('@SETS@', JSON.stringify(setFiles))
    .replace('@SOUNDS@', JSON.stringify(sounds.map((s) => table[s])));
writeIfChanged(join(site, 'sw.js'), worker);
writeIfChanged(join(site, 'version.txt'), buildVersion + '\n');

// --- what is not part of this build goes --------------------------------------------------------
for (const file of walk(site)) {
    const name = relative(site, file);
    const original = name.replace(/\.(br|gz)$/, '');
    // (Earlier builds kept their packages and sounds at the top and under res/.)
    const old = /\.(data|bundle|wasm)$/.test(name) || /^(common|sd|hd|hdr|slidetown)\.js$/.test(name) ||
                name.startsWith('res/');
    if (name.startsWith('v/') ? !served.has(original) : old) rmSync(file);
}
(function prune(dir) {
    for (const entry of readdirSync(dir, {withFileTypes: true}))
        if (entry.isDirectory()) prune(join(dir, entry.name));
    if (dir !== site && readdirSync(dir).length === 0) rmSync(dir, {recursive: true});
})(site);

// --- precompressed copies where they save something (a versioned copy is made once) ---------------
const compressible = [...served, 'index.html', 'page.js', 'page.css', 'manifest.webmanifest', 'sw.js']
    .filter((n) => kCompressed.has(extname(n)));
await Promise.all(compressible.map(async (name) => {
    const file = join(site, name);
    const data = readFileSync(file);
    for (const [ext, make] of [['.br', () => brotli(data, {params: {[zlib.constants.BROTLI_PARAM_QUALITY]: 11,
                                                                   [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length}})],
                               ['.gz', () => gzip(data, {level: 9})]]) {
        const out = file + ext;
        if (existsSync(out) && (name.startsWith('v/') || statSync(out).mtimeMs >= statSync(file).mtimeMs)) continue;
        const packed = await make();
        // Not worth a second copy when it saves under 2 %.
        if (packed.length < data.length * 0.98) writeFileSync(out, packed);
        else if (existsSync(out)) rmSync(out);
    }
}));

const kb = (n) => (n / 1024).toFixed(0) + ' KB';
console.log('Site packed: ' + Object.entries(sizes).map(([s, p]) =>
    `${s} ${kPackages.map((k) => kb(p[k])).join(' + ')}`).join(', '));
