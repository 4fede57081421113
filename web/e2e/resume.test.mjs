// The game in progress in the browser: a reload, or a tab closed, in the very frame in which a move
// ends, and the page opened again shows that game as it was, that move included.
import assert from 'node:assert/strict';
import {before, describe, test} from 'node:test';

import {testRig, open, shot, startGame, state, swipeUntil} from './support.mjs';

const kSeen = 'slidetown-test-seen';
const rig = testRig();
let phone;

before(async () => {
    phone = await rig.launch();
});

// Plays arrow keys inside the page, one each time the tiles are at rest, and in the frame after the
// first move's tiles have arrived notes what the board shows and leaves: reload or close.
function leaveAfterAMove(page, how) {
    return page.evaluate(({how, key}) => {
        localStorage.removeItem(key);
        window.leaving = true; // a new document has none
        const keys = ['ArrowLeft', 'ArrowUp', 'ArrowRight', 'ArrowDown'];
        let next = 0, moving = false;
        const press = (k) => {
            for (const type of ['keydown', 'keyup']) window.dispatchEvent(new KeyboardEvent(type, {key: k, bubbles: true}));
        };
        const frame = () => {
            const s = window.slidetown.state();
            if (s.board.inputLocked) {
                moving = true;
            } else if (moving) {
                localStorage.setItem(key, JSON.stringify({state: s.state, score: s.score, tiles: s.board.tiles}));
                if (how === 'reload') location.reload();
                else window.closeThisTab();
                return;
            } else {
                press(keys[next++ % keys.length]);
            }
            requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
    }, {how, key: kSeen});
}

const seen = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key)), kSeen);

const shown = async (page) => {
    const s = await state(page);
    return {state: s.state, score: s.score, tiles: s.board.tiles};
};

describe('the game in progress in a phone browser', {concurrency: false}, () => {
    test('a reload in the frame a move ends opens the game with that move', async () => {
        await open(phone.page, rig.site.origin + '/?seed=5');
        await startGame(phone);
        await swipeUntil(phone, (st) => st.score > 0, 'a merge');
        await leaveAfterAMove(phone.page, 'reload');
        // The new document's first frame (waits that the reload cuts short are tried again).
        for (let i = 0; i < 100; ++i) {
            const ready = await phone.page.waitForFunction(
                () => !window.leaving && window.slidetown && window.slidetown.firstFrameTime, null,
                {timeout: 60000}).then(() => true, () => false);
            if (ready) break;
        }
        const before = await seen(phone.page);
        assert.ok(before && before.state === 1, 'a move was seen');
        assert.deepEqual(await shown(phone.page), before);
        await shot(phone.page, 'resumed-after-reload.png');
        phone.assertQuiet();
    });

    test('a tab closed in the frame a move ends leaves the game to the next tab', async () => {
        const {page} = phone;
        await page.exposeFunction('closeThisTab', () => page.close());
        const closed = new Promise((resolve) => page.once('close', resolve));
        await leaveAfterAMove(page, 'close');
        await closed;

        const next = await phone.newTab();
        await open(next, rig.site.origin + '/');
        const before = await seen(next);
        assert.ok(before && before.state === 1, 'a move was seen');
        assert.deepEqual(await shown(next), before);
        await shot(next, 'resumed-in-a-new-tab.png');
        await next.close();
    });
});
