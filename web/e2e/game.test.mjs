// The web build in a real browser: Debian's chromium as a phone (390 × 844 at 3×, touch), driven
// through trusted touch events. Needs a built site (cmake --build build/web); SITE overrides where.
import assert from 'node:assert/strict';
import {writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {before, describe, test} from 'node:test';

import {testRig, kMenuScreen, kStartButton, menuButtons, open, outDir, shot, gameReady, state, swipeUntil,
        toMenu, toPage, touch, until} from './support.mjs';

const rig = testRig();
let phone, page;

before(async () => {
    phone = await rig.launch();
    page = phone.page;
});

describe('the game in a phone browser', {concurrency: false}, () => {
    test('menu, first touch unlocks audio, tap starts, swipes score, page stays put', async () => {
        const first = await open(page, rig.site.origin + '/?seed=7');
        writeFileSync(join(outDir, 'metrics.json'), JSON.stringify({firstFrameMs: first}) + '\n');
        console.log(`first frame after ${first.toFixed(0)} ms`);
        assert.ok((await state(page)).screens.some((l) => l.type === kMenuScreen && l.display), 'menu shown');
        const start = (await menuButtons(page)).find((b) => b.id === kStartButton);
        assert.ok(start, 'start button listed');
        await shot(page, 'menu.png');

        // A touch that has only begun is no gesture; its end is.
        const audio = () => page.evaluate(() => window.slidetown.audioState());
        await until(page, async () => (await audio()) === 'suspended', 'audio suspended before any touch');
        const p = await toPage(page, start.tap);
        await touch(phone.cdp, 'touchStart', [p]);
        await page.waitForTimeout(100);
        assert.equal(await audio(), 'suspended');
        await touch(phone.cdp, 'touchEnd', []);
        await until(page, async () => (await audio()) === 'running', 'audio running');

        let s = await gameReady(phone, p);
        assert.notEqual(s.state, 0);
        await shot(page, 'game.png');

        const tiles = JSON.stringify(s.board.tiles);
        s = await swipeUntil(phone, (st) => st.score > 0, 'a merge', 40);
        assert.notEqual(JSON.stringify(s.board.tiles), tiles, 'tiles moved');
        await shot(page, 'swiped.png');

        const view = await page.evaluate(() => ({
            scrollX: window.scrollX, scrollY: window.scrollY,
            zoom: window.visualViewport ? window.visualViewport.scale : 1,
            overflow: document.documentElement.scrollHeight - window.innerHeight,
        }));
        assert.deepEqual(view, {scrollX: 0, scrollY: 0, zoom: 1, overflow: 0});
        phone.assertQuiet();
    });

    test('a lost WebGL context restarts the page with the game, best score and gallery kept', async () => {
        phone.expect(/The WebGL context was lost/);
        const before = await state(page);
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
        const s = await state(page);
        assert.deepEqual({best: s.best, gallery: s.gallery}, {best: before.best, gallery: before.gallery});
        // The game in progress is back as it was.
        assert.deepEqual({state: s.state, score: s.score, tiles: s.board.tiles},
                         {state: before.state, score: before.score, tiles: before.board.tiles});
        await page.waitForTimeout(1500);
        await shot(page, 'restored.png');
        await toMenu(page);
        phone.assertQuiet();
    });

    test('the browser back button is the game back key', async () => {
        const screens = (await state(page)).screens.length;
        // On the menu the back key asks whether to quit: a screen opens over it.
        await until(page, async () => {
            await page.goBack();
            await page.waitForTimeout(700);
            return (await state(page)).screens.length > screens;
        }, 'a screen opened by back');
        assert.equal(new URL(page.url()).origin, rig.site.origin);
        await shot(page, 'back.png');
        phone.assertQuiet();
    });

    test('confirming the quit question ends the game with a goodbye page', async () => {
        const yes = (await state(page)).buttons.find((b) => b.screen === 13 && b.id === 9);
        assert.ok(yes, 'the quit question has its yes button');
        const at = await toPage(page, yes.tap);
        await until(page, async () => {
            await page.touchscreen.tap(at.x, at.y);
            await page.waitForTimeout(500);
            return page.evaluate(() => getComputedStyle(document.getElementById('ended')).display !== 'none');
        }, 'the goodbye page');
        await shot(page, 'quit.png');
        phone.assertQuiet();
    });

    test('without WebGL 2 the game draws through WebGL 1', async () => {
        const old = await phone.newTab();
        await old.addInitScript(() => {
            const get = HTMLCanvasElement.prototype.getContext;
            HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
                if (kind === 'webgl2') return null;
                if (kind === 'webgl') window.glKind = kind;
                return get.call(this, kind, ...rest);
            };
        });
        await open(old, rig.site.origin + '/');
        assert.equal(await old.evaluate(() => window.glKind), 'webgl');
        await old.waitForTimeout(2000);
        const png = await old.screenshot({path: join(outDir, 'webgl1.png')});
        // A blank or one-colour page packs into a few kilobytes; the drawn menu does not.
        assert.ok(png.length > 100000, `${png.length} bytes of screenshot`);
        await old.close();
        phone.assertQuiet();
    });
});
