// What the browser tests share: the site server, Debian's chromium as a phone (390 × 844 at 3×,
// touch) with a profile of its own, trusted touches through CDP, waiting with a record of what the
// page showed on a timeout, and a watch on the console and the network that fails a test on any
// error, warning or failed request; the score server, started for a test on loopback.
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {after, afterEach, before} from 'node:test';
import {fileURLToPath} from 'node:url';

import {chromium} from 'playwright-core';

import {startServer} from '../serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const site = resolve(process.env.SITE || join(here, '../../build/web/site'));
export const outDir = resolve(process.env.E2E_OUT || join(site, '../e2e'));
// The dev build, for slidetown-server (./test builds it first).
export const devBuild = resolve(process.env.DEV_BUILD || join(here, '../../build/dev'));
export const kDesign = {width: 320, height: 480};
export const kMenuScreen = 2;
export const kStartButton = 100;
export const kMessageBox = 13;
export const kYesButton = 9;
export const kLeaderboardButton = 5;
export const kPhone = {width: 390, height: 844};

// The site on 127.0.0.1; `served` lists every response it sent (path, status, bytes on the wire).
export async function serveSite() {
    mkdirSync(outDir, {recursive: true});
    const served = [];
    const server = await startServer(site, 0, (entry) => served.push(entry));
    const origin = `http://127.0.0.1:${server.address().port}`;
    return {
        origin,
        served,
        async close() {
            server.closeAllConnections();
            await new Promise((ok) => server.close(ok));
        },
    };
}

// What the tests of one file share: the site, served before them (`rig.site`), and the phones
// launched through `rig.launch()`; after each test every phone must have stayed quiet (a test that
// forgets to say so is checked all the same), and after the file's tests every phone is closed, then
// the site.
export function testRig() {
    const rig = {
        site: null,
        phones: [],
        async launch(options) {
            const p = await new Phone(options).launch();
            rig.phones.push(p);
            return p;
        },
    };
    before(async () => {
        rig.site = await serveSite();
    });
    afterEach(() => {
        for (const p of rig.phones) p.assertQuiet();
    });
    after(async () => {
        for (const p of rig.phones) {
            await p.close();
            p.dispose();
        }
        if (rig.site) await rig.site.close();
    });
    return rig;
}

// One chromium with a profile of its own; `problems` collects what the console and the network
// reported (see watch()).
export class Phone {
    constructor(options = {}) {
        this.viewport = options.viewport || kPhone;
        this.isMobile = options.isMobile ?? true;
        // 'block' keeps service workers away, so that page.route() sees every request.
        this.serviceWorkers = options.serviceWorkers || 'allow';
        this.profile = mkdtempSync(join(tmpdir(), 'slidetown-chromium-'));
        this.problems = [];
        this.expected = [];
    }

    async launch() {
        const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
                      '--no-first-run', '--disable-quic', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
                      // The phone's rule: sound only after a gesture, so the unlock is what is tested.
                      '--autoplay-policy=user-gesture-required'];
        this.context = await chromium.launchPersistentContext(this.profile, {
            executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
            headless: true,
            args,
            viewport: this.viewport,
            deviceScaleFactor: 3,
            isMobile: this.isMobile,
            hasTouch: true,
            serviceWorkers: this.serviceWorkers,
        });
        // Headless chromium lets a page start sound without a gesture; a phone does not. Start every
        // context suspended, as a phone would, so what wakes it is the page's own unlock.
        await this.context.addInitScript(() => {
            const Base = window.AudioContext;
            if (!Base) return;
            window.AudioContext = class extends Base {
                constructor(options) {
                    super(options);
                    this.suspend();
                }
            };
        });
        this.context.on('page', (p) => this.watch(p));
        this.page = this.context.pages()[0] || (await this.context.newPage());
        this.watch(this.page);
        this.cdp = await this.context.newCDPSession(this.page);
        return this;
    }

    // Another tab of the same browser (same storage).
    newTab() {
        return this.context.newPage();
    }

    // What the play helpers need to drive a tab: the page and its touch channel.
    async player(page) {
        return {page, cdp: await this.context.newCDPSession(page)};
    }

    // Console errors and warnings, uncaught exceptions, failed requests and HTTP errors all count as
    // problems, unless a test said it expects one (expect()).
    watch(page) {
        if (page.watched) return;
        page.watched = true;
        const note = (what) => {
            if (this.expected.some((re) => re.test(what))) return;
            this.problems.push(what);
            console.log('problem:', what);
        };
        page.on('console', (m) => {
            const where = m.location() && m.location().url ? ` (${m.location().url})` : '';
            if (m.type() === 'error' || m.type() === 'warning') note(`console.${m.type()}: ${m.text()}${where}`);
        });
        page.on('pageerror', (e) => note(`page error: ${e.message}`));
        page.on('requestfailed', (r) => {
            // A page that goes away takes its unfinished requests with it.
            const why = r.failure() ? r.failure().errorText : '';
            if (why === 'net::ERR_ABORTED') return;
            note(`request failed: ${r.url()} ${why}`);
        });
        page.on('response', (r) => {
            if (r.status() >= 400) note(`HTTP ${r.status()}: ${r.url()}`);
        });
    }

    // Problems matching `re` are part of the test from now on.
    expect(re) {
        this.expected.push(re);
    }

    assertQuiet() {
        const found = this.problems.splice(0);
        this.expected = [];
        assert.deepEqual(found, [], 'the console and the network stayed quiet');
    }

    async close() {
        if (this.context) await this.context.close();
        this.context = null;
    }

    dispose() {
        rmSync(this.profile, {recursive: true, force: true});
    }
}

// Loads the page and waits for the game's first frame; returns its time in ms since navigation.
export async function open(page, url) {
    await page.goto(url);
    return firstFrame(page);
}

export async function firstFrame(page, timeout = 60000) {
    await page.waitForFunction(() => window.slidetown && window.slidetown.firstFrameTime, null, {timeout});
    return page.evaluate(() => window.slidetown.firstFrameTime);
}

export const state = (page) => page.evaluate(() => window.slidetown.state());

export async function until(page, fn, what, timeout = 20000) {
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
export async function toPage(page, [x, y]) {
    const r = await page.evaluate(() => {
        const b = document.getElementById('canvas').getBoundingClientRect();
        return {left: b.left, top: b.top, width: b.width, height: b.height};
    });
    const scale = Math.max(r.width / kDesign.width, r.height / kDesign.height);
    return {x: r.left + x * scale, y: r.top + r.height - y * scale};
}

export const touch = (cdp, type, points) => cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points});

// `player` is a Phone or a Phone.player(): a page and its touch channel.
export async function swipe(player, from, dx, dy) {
    await touch(player.cdp, 'touchStart', [from]);
    for (let i = 1; i <= 6; ++i) {
        await player.page.waitForTimeout(16);
        await touch(player.cdp, 'touchMove', [{x: from.x + (dx * i) / 6, y: from.y + (dy * i) / 6}]);
    }
    await touch(player.cdp, 'touchEnd', []);
}

export async function shot(page, name) {
    const file = join(outDir, name);
    await page.screenshot({path: file});
    return file;
}

// The menu's buttons once its opening animation is over: they take taps only then, and move during it.
export async function menuButtons(page) {
    await until(page, async () => (await state(page)).screens.some((l) => l.type === kMenuScreen && l.display),
                'the menu');
    await page.waitForTimeout(2500);
    // A slow machine draws the opening in fewer frames than it has seconds: wait until two looks agree.
    let last = null;
    return until(page, async () => {
        const buttons = (await state(page)).buttons.filter((b) => b.screen === kMenuScreen);
        const key = JSON.stringify(buttons.map((b) => [b.id, b.box]));
        if (buttons.length > 0 && key === last) return buttons;
        last = key;
        await page.waitForTimeout(400);
        return false;
    }, 'the menu buttons at rest');
}

// A page opened again resumes the game it left: goes back to the menu (back, and yes to leaving).
export async function toMenu(page) {
    await until(page, async () => {
        const st = await state(page);
        const box = st.screens.some((l) => l.type === kMessageBox);
        if (st.state === 0 && !box) return true;
        const yes = st.buttons.find((b) => b.screen === kMessageBox && b.id === kYesButton);
        if (st.state !== 0 && yes) {
            const at = await toPage(page, yes.tap);
            await page.touchscreen.tap(at.x, at.y);
        } else {
            await page.keyboard.press('Escape');
        }
        await page.waitForTimeout(700);
        return false;
    }, 'the menu');
}

// Taps a city kind's start button on the menu until a game with tiles is ready for swipes.
export async function startGame(player, kind = 0) {
    await toMenu(player.page);
    const start = (await menuButtons(player.page)).find((b) => b.id === kStartButton + kind);
    assert.ok(start, 'start button listed');
    const p = await toPage(player.page, start.tap);
    await player.page.touchscreen.tap(p.x, p.y);
    return gameReady(player, p);
}

// Waits for a game with tiles that takes swipes, tapping `startAt` again now and then while the menu
// is still there (a tap during a screen's slide is not taken).
export async function gameReady(player, startAt) {
    const {page} = player;
    let taps = 0;
    return until(page, async () => {
        const st = await state(page);
        if (st.board.tiles.length > 0 && !st.board.inputLocked) return st;
        if (++taps % 15 === 0 && st.screens.some((l) => l.type === kMenuScreen)) await page.touchscreen.tap(startAt.x, startAt.y);
        return false;
    }, 'a game with tiles');
}

// Swipes round the board until `done(state)` holds; returns that state.
export async function swipeUntil(player, done, what, limit = 60) {
    const centre = await toPage(player.page, [110, 200]);
    const dirs = [[-120, 0], [0, 120], [120, 0], [0, 120], [-120, 0], [0, -120]];
    for (let i = 0; i < limit; ++i) {
        const s = await state(player.page);
        if (done(s)) return s;
        const [dx, dy] = dirs[i % dirs.length];
        await swipe(player, centre, dx, dy);
        await player.page.waitForTimeout(350);
    }
    throw new Error('no swipe led to ' + what);
}

// slidetown-server on loopback over SQLite in `dir`, pages of `allowOrigin` allowed to post; `port`
// 0 picks a free one. stop() ends it; start it again on the same port and database with
// startScoreServer(dir, {allowOrigin, port: server.port}).
export async function startScoreServer(dir, {allowOrigin, port = 0}) {
    const server = join(devBuild, 'slidetown-server');
    assert.ok(existsSync(server), `no ${server}: build the dev preset first`);
    const portFile = join(dir, 'port');
    rmSync(portFile, {force: true});
    const args = ['--listen', `127.0.0.1:${port}`, '--port-file', portFile, '--db', 'sqlite:' + join(dir, 'scores.db')];
    if (allowOrigin) args.push('--allow-origin', allowOrigin);
    const child = spawn(server, args, {stdio: 'ignore'});
    const exited = new Promise((ok) => child.once('exit', ok));
    for (let i = 0; i < 200 && !existsSync(portFile); ++i) await new Promise((ok) => setTimeout(ok, 50));
    assert.ok(existsSync(portFile), 'the score server started');
    const at = Number(readFileSync(portFile, 'utf8').trim());
    return {
        port: at,
        url: `http://127.0.0.1:${at}`,
        async stop() {
            child.kill('SIGTERM');
            await exited;
        },
    };
}

// What IndexedDB holds for the data folder: the file names and the best score stored in settings.json.
export const stored = (page) => page.evaluate(() => new Promise((resolve, reject) => {
    const req = indexedDB.open('/data');
    req.onerror = () => reject(req.error);
    req.onsuccess = () => {
        const db = req.result;
        const out = {files: [], best: null};
        const tx = db.transaction('FILE_DATA', 'readonly');
        const store = tx.objectStore('FILE_DATA');
        store.openCursor().onsuccess = (e) => {
            const c = e.target.result;
            if (!c) return;
            if (c.value.contents) out.files.push(c.key);
            if (c.key === '/data/settings.json')
                out.best = JSON.parse(new TextDecoder().decode(c.value.contents)).TREE_SEEDS;
            c.continue();
        };
        tx.oncomplete = () => {
            db.close();
            out.files.sort();
            resolve(out);
        };
    };
}));
