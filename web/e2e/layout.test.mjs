// The page's shape: after a phone is turned upright or a window resized the game is laid out exactly
// as a fresh load at that size, the game in progress kept; a tablet on its side is letterboxed.
import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {firstFrame, menuButtons, open, shot, startGame, state, swipeUntil, testRig, toMenu, until} from './support.mjs';

const rig = testRig();

// The menu's buttons, rounded to a tenth of a unit, and where the canvas sits on the page.
async function layout(page) {
    const buttons = (await menuButtons(page)).map((b) => ({id: b.id, tap: b.tap.map((v) => Math.round(v * 10) / 10)}));
    const canvas = await page.evaluate(() => {
        const r = document.getElementById('canvas').getBoundingClientRect();
        return [r.left, r.top, r.width, r.height].map(Math.round);
    });
    return {buttons, canvas};
}

// Resizes the page and waits for the game to start again there.
async function resizeAndRelaunch(page, size) {
    const before = await page.evaluate(() => window.slidetown.firstFrameTime);
    await page.setViewportSize(size);
    await page.waitForFunction((old) => window.slidetown && window.slidetown.firstFrameTime &&
                                   window.slidetown.firstFrameTime !== old, before, {timeout: 60000});
}

const turnShown = (page) => page.evaluate(() => getComputedStyle(document.getElementById('turn')).display !== 'none');

describe('the layout follows the page', {concurrency: false}, () => {
    test('a phone opened on its side and turned upright gets the layout of a fresh load', async () => {
        const p = await rig.launch({viewport: {width: 844, height: 390}});
        await open(p.page, rig.site.origin + '/');
        assert.ok(await turnShown(p.page), 'the notice asks to turn the phone');
        await resizeAndRelaunch(p.page, {width: 390, height: 844});
        assert.ok(!(await turnShown(p.page)));
        const turned = await layout(p.page);
        assert.ok(turned.buttons.every((b) => b.tap[0] >= 0 && b.tap[1] >= 0), JSON.stringify(turned.buttons));
        await shot(p.page, 'turned-upright.png');
        await p.page.reload();
        await firstFrame(p.page);
        assert.deepEqual(await layout(p.page), turned);

        // On its side and back in a game: the notice, then the same game, with no new start.
        const game = await startGame(p);
        const s = await swipeUntil(p, (st) => st.score > 0, 'a merge');
        const started = await p.page.evaluate(() => window.slidetown.firstFrameTime);
        await p.page.setViewportSize({width: 844, height: 390});
        await until(p.page, () => turnShown(p.page), 'the notice');
        await p.page.waitForTimeout(1000);
        await p.page.setViewportSize({width: 390, height: 844});
        await p.page.waitForTimeout(1000);
        const back = await state(p.page);
        assert.equal(await p.page.evaluate(() => window.slidetown.firstFrameTime), started);
        assert.deepEqual({score: back.score, tiles: back.board.tiles}, {score: s.score, tiles: s.board.tiles});
        assert.ok(game.board.tiles.length > 0);
        p.assertQuiet();
    });

    test('a resized desktop window gets the layout of a fresh load and keeps the game', async () => {
        const p = await rig.launch({viewport: {width: 1280, height: 800}, isMobile: false});
        await open(p.page, rig.site.origin + '/');
        await startGame(p);
        const s = await swipeUntil(p, (st) => st.score > 0, 'a merge');
        await resizeAndRelaunch(p.page, {width: 500, height: 1000});
        const kept = await until(p.page, async () => {
            const st = await state(p.page);
            return st.state === 1 && st.board.tiles.length > 0 && st;
        }, 'the game again');
        assert.deepEqual({score: kept.score, tiles: kept.board.tiles}, {score: s.score, tiles: s.board.tiles});
        await shot(p.page, 'resized-window.png');
        // The same page loaded afresh at that size lays the menu out the same way.
        await toMenu(p.page);
        const resized = await layout(p.page);
        await p.page.reload();
        await firstFrame(p.page);
        assert.deepEqual(await layout(p.page), resized);
        p.assertQuiet();
    });

    test('a tablet on its side is letterboxed, not asked to turn', async () => {
        const p = await rig.launch({viewport: {width: 1180, height: 820}});
        await open(p.page, rig.site.origin + '/');
        assert.ok(!(await turnShown(p.page)));
        const {canvas} = await layout(p.page);
        const [left, top, width, height] = canvas;
        assert.equal(height, 820);
        assert.ok(Math.abs(width - (820 * 2) / 3) <= 1, `a 2:3 column, ${width} wide`);
        assert.ok(Math.abs(left - (1180 - width) / 2) <= 1 && top === 0, 'in the middle');
        await shot(p.page, 'tablet-landscape.png');
        p.assertQuiet();
    });
});
