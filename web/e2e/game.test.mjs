// The web build in a real browser: Debian's chromium as a phone (390 × 844 at 3×, touch), driven
// through trusted touch events. Needs a built site (cmake --build build/web); SITE overrides where.
import assert from 'node:assert/strict';
import {mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';
import {gzipSync} from 'node:zlib';

import {chromium} from 'playwright-core';

import {startServer} from '../serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = resolve(process.env.SITE || join(here, '../../build/web/site'));
const outDir = resolve(process.env.E2E_OUT || join(site, '../e2e'));
const kDesign = {width: 320, height: 480};
const kMenuScreen = 2;
const kStartButton = 100;
const kLeaderboardButton = 5;

let server, origin, profile, context, page, cdp;

async function launch() {
    const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
                  '--no-first-run', '--disable-quic', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
                  // The phone's rule: sound only after a gesture, so the unlock is what is tested.
                  '--autoplay-policy=user-gesture-required'];
    context = await chromium.launchPersistentContext(profile, {
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
        headless: true,
        args,
        viewport: {width: 390, height: 844},
        deviceScaleFactor: 3,
        isMobile: true,
        hasTouch: true,
    });
    page = context.pages()[0] || (await context.newPage());
    // Headless chromium lets a page start sound without a gesture; a phone does not. Start every
    // context suspended, as a phone would, so what wakes it is the page's own unlock.
    await page.addInitScript(() => {
        const Base = window.AudioContext;
        if (!Base) return;
        window.AudioContext = class extends Base {
            constructor(options) {
                super(options);
                this.suspend();
            }
        };
    });
    page.on('pageerror', (e) => console.log('page error:', e.message));
    cdp = await context.newCDPSession(page);
}

// Loads the page and waits for the game's first frame; returns its time in ms since navigation.
async function open(path = '/') {
    await page.goto(origin + path);
    await page.waitForFunction(() => window.slidetown && window.slidetown.firstFrameTime, null, {timeout: 60000});
    return page.evaluate(() => window.slidetown.firstFrameTime);
}

const state = () => page.evaluate(() => window.slidetown.state());

async function until(fn, what, timeout = 20000) {
    const end = Date.now() + timeout;
    for (;;) {
        const v = await fn();
        if (v) return v;
        if (Date.now() > end) {
            // What the page showed when it gave up, for whoever reads the failure.
            const name = 'timeout-' + what.replace(/[^a-z0-9]+/gi, '-');
            await page.screenshot({path: join(outDir, name + '.png')}).catch(() => {});
            const last = await page.evaluate(() => window.slidetown && window.slidetown.state()).catch(() => null);
            writeFileSync(join(outDir, name + '.json'), JSON.stringify(last, null, 1) + '\n');
            throw new Error('timed out waiting for ' + what);
        }
        await page.waitForTimeout(100);
    }
}

// Visible design units (origin bottom-left, y up) → CSS pixels of the page.
async function toPage([x, y]) {
    const r = await page.evaluate(() => {
        const b = document.getElementById('canvas').getBoundingClientRect();
        return {left: b.left, top: b.top, width: b.width, height: b.height};
    });
    const scale = Math.max(r.width / kDesign.width, r.height / kDesign.height);
    return {x: r.left + x * scale, y: r.top + r.height - y * scale};
}

const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points});

async function swipe(from, dx, dy) {
    await touch('touchStart', [from]);
    for (let i = 1; i <= 6; ++i) {
        await page.waitForTimeout(16);
        await touch('touchMove', [{x: from.x + (dx * i) / 6, y: from.y + (dy * i) / 6}]);
    }
    await touch('touchEnd', []);
}

async function shot(name) {
    const file = join(outDir, name);
    await page.screenshot({path: file});
    return file;
}

before(async () => {
    mkdirSync(outDir, {recursive: true});
    server = await startServer(site, 0);
    origin = `http://127.0.0.1:${server.address().port}`;
    profile = mkdtempSync(join(tmpdir(), 'slidetown-chromium-'));
    await launch();
});

after(async () => {
    if (context) await context.close();
    if (server) {
        server.closeAllConnections();
        server.close();
    }
    if (profile) rmSync(profile, {recursive: true, force: true});
});

describe('the game in a phone browser', {concurrency: false}, () => {
    test('the program fits the download budget', () => {
        const bytes = ['slidetown.js', 'slidetown.wasm']
                          .map((f) => gzipSync(readFileSync(join(site, f)), {level: 9}).length)
                          .reduce((a, b) => a + b, 0);
        console.log(`wasm + js gzipped: ${bytes} bytes`);
        assert.ok(bytes <= 1024 * 1024, `${bytes} bytes gzipped`);
    });

    test('menu, first touch unlocks audio, tap starts, swipes score, page stays put', async () => {
        const firstFrame = await open('/?seed=7');
        writeFileSync(join(outDir, 'metrics.json'), JSON.stringify({firstFrameMs: firstFrame}) + '\n');
        console.log(`first frame after ${firstFrame.toFixed(0)} ms`);
        let s = await state();
        assert.ok(s.screens.some((l) => l.type === kMenuScreen && l.display), 'menu shown');
        // The menu takes its buttons only once its opening animation is over, and they move during
        // it, so where to tap is read after it.
        await page.waitForTimeout(2500);
        s = await state();
        const start = s.buttons.find((b) => b.screen === kMenuScreen && b.id === kStartButton);
        assert.ok(start, 'start button listed');
        await shot('menu.png');

        // A touch that has only begun is no gesture; its end is.
        await until(async () => (await page.evaluate(() => window.slidetown.audioState())) === 'suspended',
                    'audio suspended before any touch');
        assert.equal(await page.evaluate(() => window.slidetown.audioState()), 'suspended');
        const p = await toPage(start.tap);
        await touch('touchStart', [p]);
        await page.waitForTimeout(100);
        assert.equal(await page.evaluate(() => window.slidetown.audioState()), 'suspended');
        await touch('touchEnd', []);
        await until(async () => (await page.evaluate(() => window.slidetown.audioState())) === 'running',
                    'audio running');

        let taps = 0;
        s = await until(async () => {
            const st = await state();
            if (st.board.tiles.length > 0 && !st.board.inputLocked) return st;
            if (++taps % 15 === 0 && st.screens.some((l) => l.type === kMenuScreen)) await page.touchscreen.tap(p.x, p.y);
            return false;
        }, 'a game with tiles');
        assert.notEqual(s.state, 0);
        await shot('game.png');

        const centre = await toPage([110, 200]);
        const dirs = [[-120, 0], [0, 120], [120, 0], [0, 120], [-120, 0], [0, -120]];
        let moved = false;
        let before = JSON.stringify(s.board.tiles);
        for (let i = 0; i < 40 && (await state()).score === 0; ++i) {
            const [dx, dy] = dirs[i % dirs.length];
            await swipe(centre, dx, dy);
            await page.waitForTimeout(350);
            const now = JSON.stringify((await state()).board.tiles);
            if (now !== before) moved = true;
            before = now;
        }
        s = await state();
        assert.ok(moved, 'tiles moved');
        assert.ok(s.score > 0, 'score rose');
        await shot('swiped.png');

        const view = await page.evaluate(() => ({
            scrollX: window.scrollX, scrollY: window.scrollY,
            zoom: window.visualViewport ? window.visualViewport.scale : 1,
            overflow: document.documentElement.scrollHeight - window.innerHeight,
        }));
        assert.deepEqual(view, {scrollX: 0, scrollY: 0, zoom: 1, overflow: 0});
    });

    test('best score and gallery survive a reload and a browser restart', async () => {
        // Finish the game quickly with the arrow keys; its end records the city in the gallery.
        const keys = ['ArrowUp', 'ArrowLeft', 'ArrowDown', 'ArrowRight'];
        let s = await state();
        for (let i = 0; i < 3000 && s.gallery === 0; ++i) {
            await page.keyboard.press(keys[Math.floor(Math.random() * 4)]);
            await page.waitForTimeout(30);
            if (i % 10 === 0) s = await state();
        }
        s = await until(async () => {
            const st = await state();
            return st.gallery > 0 && st;
        }, 'a gallery record', 30000);
        assert.ok(s.best > 0);
        await shot('ended.png');
        await until(() => page.evaluate(() => window.slidetown.storageIdle() && window.slidetown.storageSaves() > 0),
                    'the data saved');
        const saved = {best: s.best, gallery: s.gallery};

        await open('/');
        s = await state();
        assert.deepEqual({best: s.best, gallery: s.gallery}, saved);

        await context.close();
        await launch();
        await open('/');
        s = await state();
        assert.deepEqual({best: s.best, gallery: s.gallery}, saved);

        // The trophy lists the local leaderboards in a page overlay, with the finished game in it.
        await until(async () => (await state()).screens.some((l) => l.type === kMenuScreen), 'the menu');
        await page.waitForTimeout(2500);
        const trophy = (await state()).buttons.find((b) => b.screen === kMenuScreen && b.id === kLeaderboardButton);
        assert.ok(trophy, 'leaderboard button listed');
        await shot('restarted.png');
        const at = await toPage(trophy.tap);
        await until(async () => {
            await page.touchscreen.tap(at.x, at.y);
            await page.waitForTimeout(700);
            return page.$('#leaderboards');
        }, 'the leaderboard overlay');
        const listed = await page.waitForSelector('#leaderboards li', {timeout: 5000});
        assert.ok(Number(await listed.textContent()) > 0);
        await shot('leaderboards.png');
        await page.click('#leaderboards .close');
        assert.equal(await page.$('#leaderboards'), null);
    });

    test('a lost WebGL context restarts the page with best score and gallery kept', async () => {
        const before = await state();
        const t0 = await page.evaluate(() => window.slidetown.firstFrameTime);
        await page.evaluate(() => {
            const c = document.getElementById('canvas');
            const gl = c.getContext('webgl2') || c.getContext('webgl');
            const ext = gl.getExtension('WEBGL_lose_context');
            ext.loseContext();
            setTimeout(() => ext.restoreContext(), 300);
        });
        // The page loads again: a new first frame, on a new document.
        await page.waitForFunction((old) => window.slidetown && window.slidetown.firstFrameTime &&
                                       window.slidetown.firstFrameTime !== old, t0, {timeout: 60000});
        const s = await state();
        assert.deepEqual({best: s.best, gallery: s.gallery}, {best: before.best, gallery: before.gallery});
        assert.ok(s.screens.some((l) => l.type === kMenuScreen));
        await page.waitForTimeout(1500);
        await shot('restored.png');
    });

    test('the browser back button is the game back key', async () => {
        const screens = (await state()).screens.length;
        // On the menu the back key asks whether to quit: a screen opens over it.
        await until(async () => {
            await page.goBack();
            await page.waitForTimeout(700);
            return (await state()).screens.length > screens;
        }, 'a screen opened by back');
        assert.equal(new URL(page.url()).origin, origin);
        await shot('back.png');
    });

    test('confirming the quit question ends the game with a goodbye page', async () => {
        const yes = (await state()).buttons.find((b) => b.screen === 13 && b.id === 9);
        assert.ok(yes, 'the quit question has its yes button');
        const at = await toPage(yes.tap);
        await until(async () => {
            await page.touchscreen.tap(at.x, at.y);
            await page.waitForTimeout(500);
            return page.evaluate(() => getComputedStyle(document.getElementById('ended')).display !== 'none');
        }, 'the goodbye page');
        await shot('quit.png');
    });

    test('without WebGL 2 the game draws through WebGL 1', async () => {
        const old = await context.newPage();
        await old.addInitScript(() => {
            const get = HTMLCanvasElement.prototype.getContext;
            HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
                if (kind === 'webgl2') return null;
                if (kind === 'webgl') window.glKind = kind;
                return get.call(this, kind, ...rest);
            };
        });
        await old.goto(origin + '/');
        await old.waitForFunction(() => window.slidetown && window.slidetown.firstFrameTime, null, {timeout: 60000});
        assert.equal(await old.evaluate(() => window.glKind), 'webgl');
        await old.waitForTimeout(2000);
        const png = await old.screenshot({path: join(outDir, 'webgl1.png')});
        // A blank or one-colour page packs into a few kilobytes; the drawn menu does not.
        assert.ok(png.length > 100000, `${png.length} bytes of screenshot`);
        await old.close();
    });

    test('the page reloads offline from the service worker', async () => {
        await until(() => page.evaluate(async () => {
            if (!navigator.serviceWorker.controller) return false;
            const set = window.slidetown.resourceSet;
            const names = await caches.keys();
            for (const n of names) {
                const c = await caches.open(n);
                if (await c.match(set + '.data')) return true;
            }
            return false;
        }), 'the service worker controlling the page with its picture set cached', 30000);
        server.closeAllConnections();
        await new Promise((ok) => server.close(ok));
        server = null;
        await context.setOffline(true);
        await open('/');
        const s = await state();
        assert.ok(s.screens.some((l) => l.type === kMenuScreen));
        await shot('offline.png');
    });
});
