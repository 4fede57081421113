// How the game reaches a phone: a first visit downloads each file once, compressed, and little
// before the first frame; pictures that come later show once they are here; after the first visit
// every sound plays offline; a sound that cannot be had is skipped and the music goes on.
import assert from 'node:assert/strict';
import {existsSync, readFileSync, statSync, writeFileSync} from 'node:fs';
import {request} from 'node:http';
import {join} from 'node:path';
import {describe, test} from 'node:test';

import {open, outDir, serveSite, shot, site, startGame, state, swipeUntil, testRig, toPage, until} from './support.mjs';

const kBudgetBeforeFirstFrame = 3 * 1024 * 1024;
const kMessageBox = 13;
const kYes = 9;
const rig = testRig();

// One request straight to the server, as a client that takes brotli would send it.
function get(path, headers = {}) {
    return new Promise((resolve, reject) => {
        const url = new URL(rig.site.origin + path);
        request({host: url.hostname, port: url.port, path: url.pathname, headers: {'Accept-Encoding': 'br, gzip', ...headers}},
                (res) => {
                    res.resume();
                    res.on('end', () => resolve(res));
                }).on('error', reject).end();
    });
}

const mb = (n) => (n / 1024 / 1024).toFixed(2) + ' MB';

describe('delivery to a phone', {concurrency: false}, () => {
    test('a first visit downloads each file once, compressed, and at most 3 MB before the first frame', async () => {
        const p = await rig.launch();
        await open(p.page, rig.site.origin + '/');
        const firstAt = await p.page.evaluate(() => performance.timeOrigin + window.slidetown.firstFrameTime);
        await until(p.page, () => p.page.evaluate(() => window.slidetown.offlineReady), 'everything kept offline', 120000);

        const served = rig.site.served.slice();
        const bodies = served.filter((s) => s.status === 200);
        const before = bodies.filter((s) => s.at <= firstAt).reduce((n, s) => n + s.bytes, 0);
        const total = bodies.reduce((n, s) => n + s.bytes, 0);
        const twice = Object.entries(Object.groupBy ? Object.groupBy(bodies, (s) => s.path)
                                                    : bodies.reduce((g, s) => ((g[s.path] ||= []).push(s), g), {}))
                          .filter(([, list]) => list.length > 1).map(([path]) => path);
        assert.deepEqual(twice, [], 'no file came twice');
        const plain = bodies.reduce((n, s) => n + statSync(join(site, s.path)).size, 0);
        const build = await p.page.evaluate(() => window.slidetown.build);
        const program = ['slidetown.js', 'slidetown.wasm'].map((n) => bodies.find((s) => s.path === '/' + build[n]));
        assert.ok(program.every((s) => s && s.encoding === 'br'), 'the program came brotli-compressed');
        assert.deepEqual(bodies.filter((s) => !s.encoding && existsSync(join(site, s.path) + '.br')).map((s) => s.path), [],
                         'every file with a compressed copy came compressed');
        const sounds = new Set(Object.entries(build).filter(([n]) => n.startsWith('res/sounds/')).map(([, u]) => '/' + u));
        assert.deepEqual(served.filter((s) => s.at <= firstAt && sounds.has(s.path)).map((s) => s.path), [],
                         'no sound before the first frame');
        const figures = {
            beforeFirstFrame: before, firstVisit: total, filesUncompressed: plain, requests: served.length,
            program: program.reduce((n, s) => n + s.bytes, 0), picturesBeforeFirstFrame: bodies
                .filter((s) => s.at <= firstAt && /-first\./.test(s.path)).reduce((n, s) => n + s.bytes, 0),
        };
        writeFileSync(join(outDir, 'first-visit.json'), JSON.stringify(figures, null, 1) + '\n');
        console.log(`first visit at 3×: ${mb(before)} before the first frame, ${mb(total)} in all ` +
                    `(${mb(plain)} of files), program ${mb(figures.program)}, ${served.length} requests`);
        assert.ok(before <= kBudgetBeforeFirstFrame, `${mb(before)} before the first frame`);
        assert.ok(figures.program <= 1024 * 1024, 'program within 1 MB');

        // What the server says about a versioned file and about the page.
        const wasm = await get('/' + build['slidetown.wasm']);
        assert.equal(wasm.headers['content-encoding'], 'br');
        assert.match(wasm.headers['cache-control'], /immutable/);
        assert.ok(wasm.headers.etag && wasm.headers['last-modified']);
        assert.equal((await get('/' + build['slidetown.wasm'], {'If-None-Match': wasm.headers.etag})).statusCode, 304);
        const index = await get('/');
        assert.equal(index.headers['cache-control'], 'no-cache');
        assert.equal((await get('/', {'If-Modified-Since': index.headers['last-modified']})).statusCode, 304);
        assert.equal((await get('/', {'Accept-Encoding': 'identity'})).headers['content-encoding'], undefined);
        p.assertQuiet();
    });

    test('after the first visit every sound and picture is there offline', async () => {
        const p = rig.phones[0];
        const origin = rig.site.origin;
        await rig.site.close();
        rig.site = null;
        await p.context.setOffline(true);
        await open(p.page, origin + '/');
        await until(p.page, () => p.page.evaluate(() => window.slidetown.streamed), 'the pictures streamed offline');
        const missing = await p.page.evaluate(async () => {
            const build = window.slidetown.build;
            const out = [];
            for (const name of Object.keys(build))
                if (/^res\/sounds\/|^(slidetown|common)\.|^hdr-/.test(name)) {
                    const r = await fetch(build[name]).catch(() => null);
                    if (!r || !r.ok) out.push(name);
                }
            return out;
        });
        assert.deepEqual(missing, []);
        await shot(p.page, 'offline.png');
        p.assertQuiet();
    });

    test('pictures that come after the first frame show once they are here', async () => {
        rig.site = await serveSite();
        const p = await rig.launch({serviceWorkers: 'block'});
        p.expect(/Service Worker registration blocked|No offline play/);
        const held = [];
        let release;
        const released = new Promise((ok) => (release = ok));
        await p.page.route(/-(game|rest)\.[0-9a-f]+\.bundle$/, async (route) => {
            held.push(route.request().url());
            await released;
            await route.continue();
        });
        await open(p.page, rig.site.origin + '/?seed=5');
        const skipped = () => p.page.evaluate(() => window.slidetown.arrivingSkipped());
        // The menu and a game of each kind before its first growth step draw only what came before
        // the first frame.
        for (const kind of [0, 1, 2]) {
            await startGame(p, kind);
            await p.page.waitForTimeout(500);
            assert.deepEqual((await skipped()).pictures, [], `kind ${kind}: nothing drawn that had not come`);
            if (kind === 2) break;
            await p.page.keyboard.press('Escape');
            const yes = await until(p.page, async () => (await state(p.page)).buttons
                                                  .find((b) => b.screen === kMessageBox && b.id === kYes), 'the leave question');
            await p.page.waitForTimeout(600);
            const at = await toPage(p.page, yes.tap);
            await until(p.page, async () => {
                await p.page.touchscreen.tap(at.x, at.y);
                await p.page.waitForTimeout(500);
                return (await state(p.page)).state === 0;
            }, 'the menu again');
        }
        assert.ok(held.length > 0, 'the later bundles were asked for');
        // Growing draws pictures not here yet: nothing shows in their place until they come.
        await swipeUntil(p, (s) => s.city.rewardLevel >= 3 && !s.city.busy, 'a second growth step', 120);
        assert.ok((await skipped()).quads > 0, 'pictures not here yet were drawn as nothing');
        await shot(p.page, 'streaming-waiting.png');
        release();
        await until(p.page, () => p.page.evaluate(() => window.slidetown.streamed), 'the pictures streamed');
        await p.page.waitForTimeout(300);
        const settled = (await skipped()).quads;
        await p.page.waitForTimeout(1000);
        assert.equal((await skipped()).quads, settled, 'every picture is drawn once it has come');
        await shot(p.page, 'streaming-arrived.png');
        p.assertQuiet();
    });

    test('a sound that cannot be loaded is skipped and the music goes on', async () => {
        const p = await rig.launch({serviceWorkers: 'block'});
        p.expect(/Service Worker registration blocked|No offline play/);
        await p.page.route(/music_track_01\.[0-9a-f]+\.mp3$/, (route) => route.abort());
        p.expect(/music_track_01/);
        await open(p.page, rig.site.origin + '/');
        const playing = await until(p.page, async () => {
            const urls = await p.page.evaluate(() => window.slidetown.audioPlaying());
            return urls.find((u) => /music_track_02/.test(u));
        }, 'the second music track');
        assert.ok(playing);
        p.assertQuiet();
    });
});
