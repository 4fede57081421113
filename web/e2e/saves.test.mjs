// Saves in the browser: what the screen shows is kept through a reload at once, a browser restart,
// and a second tab of the same game, whichever tab goes hidden first.
import assert from 'node:assert/strict';
import {before, describe, test} from 'node:test';

import {testRig, firstFrame, kLeaderboardButton, menuButtons, open, shot, startGame, state, stored, swipeUntil, toPage,
        until} from './support.mjs';

const rig = testRig();
let phone;

before(async () => {
    phone = await rig.launch();
});

// Reloads the page in the very frame in which `field` of the state report first exceeds `above`,
// while arrow keys keep playing; returns the state seen in that frame, read back after the reload.
// (Keys rather than touches: a touch sent through CDP as the page goes may never be answered.)
async function reloadAtOnce(page, field, above) {
    await page.evaluate(({field, above}) => {
        sessionStorage.removeItem('seen');
        const check = () => {
            const s = window.slidetown.state();
            if (s[field] > above) {
                sessionStorage.setItem('seen', JSON.stringify({best: s.best, gallery: s.gallery}));
                location.reload();
                return;
            }
            requestAnimationFrame(check);
        };
        requestAnimationFrame(check);
    }, {field, above});
    const seen = () => page.evaluate(() => window.slidetown && window.slidetown.firstFrameTime &&
                                            sessionStorage.getItem('seen')).catch(() => null);
    const keys = ['ArrowUp', 'ArrowLeft', 'ArrowDown', 'ArrowRight'];
    for (let i = 0; i < 4000 && !(await seen()); ++i) {
        await page.keyboard.press(keys[i % 4]).catch(() => {});
        await page.waitForTimeout(30);
    }
    await firstFrame(page);
    return JSON.parse(await seen());
}

// The page's visibility as the browser reports it when a tab goes to the background and back.
const setHidden = (page, hidden) => page.evaluate((hidden) => {
    Object.defineProperty(document, 'hidden', {configurable: true, get: () => hidden});
    Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => (hidden ? 'hidden' : 'visible')});
    document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

describe('saves in a phone browser', {concurrency: false}, () => {
    test('a new best survives a reload in the frame that shows it', async () => {
        await open(phone.page, rig.site.origin + '/?seed=3');
        await startGame(phone);
        const s = await swipeUntil(phone, (st) => st.best > 0, 'a first best');
        const seen = await reloadAtOnce(phone.page, 'best', s.best);
        assert.ok(seen.best > s.best);
        assert.equal((await state(phone.page)).best, seen.best);
        phone.assertQuiet();
    });

    test('a gallery record survives a reload in the frame that shows it, and a browser restart', async () => {
        await startGame(phone);
        const before = await state(phone.page);
        const seen = await reloadAtOnce(phone.page, 'gallery', before.gallery);
        assert.equal(seen.gallery, before.gallery + 1);
        let s = await state(phone.page);
        assert.deepEqual({best: s.best, gallery: s.gallery}, seen);

        await phone.close();
        await phone.launch();
        await open(phone.page, rig.site.origin + '/');
        s = await state(phone.page);
        assert.deepEqual({best: s.best, gallery: s.gallery}, seen);

        // The trophy lists the local leaderboards in a page overlay, with the finished game in it.
        const trophy = (await menuButtons(phone.page)).find((b) => b.id === kLeaderboardButton);
        assert.ok(trophy, 'leaderboard button listed');
        await shot(phone.page, 'restarted.png');
        const at = await toPage(phone.page, trophy.tap);
        await until(phone.page, async () => {
            await phone.page.touchscreen.tap(at.x, at.y);
            await phone.page.waitForTimeout(700);
            return phone.page.$('#leaderboards');
        }, 'the leaderboard overlay');
        const listed = await phone.page.waitForSelector('#leaderboards li', {timeout: 5000});
        assert.ok(Number(await listed.textContent()) > 0);
        await shot(phone.page, 'leaderboards.png');
        await phone.page.click('#leaderboards .close');
        assert.equal(await phone.page.$('#leaderboards'), null);
        phone.assertQuiet();
    });

    test('a second tab never touches the saves of the first, and takes them over when asked', async () => {
        const a = phone.page;
        const saved = await state(a);
        await until(a, () => a.evaluate(() => window.slidetown.storageIdle()), 'tab A saved');
        const files = await stored(a);
        assert.ok(files.files.some((f) => /rank\/rank_1\.png$/.test(f)), 'a gallery picture is stored');
        assert.ok(files.files.some((f) => /leaderboards\.json$/.test(f)), 'the leaderboards are stored');
        assert.equal(files.best, saved.best);

        // Tab B finds the saves taken: it says so, and never starts a game of its own.
        const b = await phone.newTab();
        await b.goto(rig.site.origin + '/');
        await until(b, () => b.evaluate(() => window.slidetown.storageOwner() === 'elsewhere'), 'tab B told');
        assert.ok(await b.isVisible('#elsewhere'));
        assert.equal(await b.evaluate(() => window.slidetown.firstFrameTime), null);
        await shot(b, 'second-tab.png');
        // Hidden and shown again, B first and then A, and the other way round: nothing changes.
        for (const order of [[b, a], [a, b]]) {
            for (const tab of order) {
                await setHidden(tab, true);
                await tab.waitForTimeout(400);
            }
            for (const tab of order) await setHidden(tab, false);
            await until(a, () => a.evaluate(() => window.slidetown.storageIdle()), 'tab A saved');
            assert.deepEqual(await stored(b), files);
        }

        // B takes over: A stops and says so; B loads what A saved.
        await b.click('#play-here');
        await firstFrame(b);
        await until(a, () => a.evaluate(() => window.slidetown.storageOwner() === 'moved'), 'tab A told');
        assert.ok(await a.isVisible('#elsewhere'));
        await shot(a, 'moved-tab.png');
        let s = await state(b);
        assert.deepEqual({best: s.best, gallery: s.gallery}, {best: saved.best, gallery: saved.gallery});

        // B plays a merge (a score far below the best); A goes hidden; the saves still hold everything.
        const tabB = await phone.player(b);
        await startGame(tabB);
        await swipeUntil(tabB, (st) => st.score > 0, 'a merge in tab B');
        await setHidden(a, true);
        await until(b, () => b.evaluate(() => window.slidetown.storageIdle()), 'tab B saved');
        const after = await stored(b);
        assert.equal(after.best, saved.best);
        for (const f of files.files) assert.ok(after.files.includes(f), `${f} kept`);

        // And back to A, which starts again from what B saved.
        await setHidden(a, false);
        await a.click('#play-here');
        await until(b, () => b.evaluate(() => window.slidetown.storageOwner() === 'moved'), 'tab B told');
        // A starts again (a page reload), so it may be between documents when asked.
        await until(a, () => a.evaluate(() => window.slidetown && window.slidetown.storageOwner() === 'owner' &&
                                                window.slidetown.firstFrameTime).catch(() => false),
                    'tab A playing again');
        s = await state(a);
        assert.deepEqual({best: s.best, gallery: s.gallery}, {best: saved.best, gallery: saved.gallery});
        await b.close();
        phone.assertQuiet();
    });
});
