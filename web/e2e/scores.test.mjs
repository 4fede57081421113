// The browser build and the score server: the game itself, played to its end in chromium, posts its
// record with fetch and the server ranks it at the game's final score, which the menu's trophy then
// shows on the server's page; a game that ends while the server is down waits in the browser's
// storage, through a reload, and is sent once it is back.
// Needs the dev build's slidetown-server (./test builds it); DEV_BUILD overrides where.
import assert from 'node:assert/strict';
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import {firstFrame, kLeaderboardButton, menuButtons, open, shot, startGame, startScoreServer, state, stored, testRig, toMenu,
        toPage, until} from './support.mjs';

const rig = testRig();
let work, server, phone;
// Every game the page posted: {body, document, status}; `document` counts the page's loads, status is
// null while on its way and 0 for a request that got no answer.
const posts = [];
let documents = 0;

// The common bundle with `score_server` set in the services set-up, as whoever deploys the page sets
// it before the build.
function withScoreServer(buffer, url) {
    const length = buffer.readUInt32LE(0);
    const index = JSON.parse(buffer.subarray(4, 4 + length).toString());
    let at = 4 + length, found = false;
    const files = index.map(([path, size]) => {
        let data = buffer.subarray(at, at + size);
        at += size;
        if (path.endsWith('/res/config/services.xml')) {
            found = true;
            data = Buffer.from(data.toString().replace('</dict>', `<key>score_server</key><string>${url}</string></dict>`));
        }
        return [path, data];
    });
    assert.ok(found, 'the common bundle has the services set-up');
    const head = Buffer.from(JSON.stringify(files.map(([path, data]) => [path, data.length])));
    const size = Buffer.alloc(4);
    size.writeUInt32LE(head.length);
    return Buffer.concat([size, head, ...files.map(([, data]) => data)]);
}

// Arrow keys round the board until the game is over; returns the state that shows it.
async function playToEnd(page) {
    const keys = ['ArrowUp', 'ArrowLeft', 'ArrowDown', 'ArrowRight'];
    for (let i = 0; i < 6000; ++i) {
        const s = await state(page);
        if (s.board.record.over) return s;
        await page.keyboard.press(keys[i % 4]);
        await page.waitForTimeout(20);
    }
    throw new Error('the game did not end');
}

// The player's own row on a leaderboard of the server.
async function ownRow(city, player) {
    const r = await fetch(`${server.url}/v1/leaderboards/${city}?around=${player}`);
    assert.equal(r.status, 200);
    return (await r.json()).around.find((row) => row.you);
}

const outboxOf = async (page) => (await stored(page)).files.filter((f) => f.startsWith('/data/outbox/'));

// Inside the suite, so that the site is served first.
describe('the browser game and the score server', {concurrency: false}, () => {
    before(async () => {
        work = mkdtempSync(join(tmpdir(), 'slidetown-scores-'));
        server = await startScoreServer(work, {allowOrigin: rig.site.origin});
        // No service worker: every load of the common bundle goes through the route below.
        phone = await rig.launch({serviceWorkers: 'block'});
        await phone.context.route(/\/common\.[0-9a-f]+\.bundle$/, async (route) => {
            const original = await route.fetch();
            assert.equal(original.status(), 200);
            await route.fulfill({status: 200, contentType: 'application/octet-stream',
                                 body: withScoreServer(await original.body(), server.url)});
        });
        const ours = (r) => r.method() === 'POST' && r.url().startsWith(server.url);
        const entry = new Map();
        phone.page.on('domcontentloaded', () => ++documents);
        phone.context.on('request', (r) => {
            if (!ours(r)) return;
            entry.set(r, {body: r.postDataJSON(), document: documents, status: null});
            posts.push(entry.get(r));
        });
        phone.context.on('requestfinished', async (r) => {
            const answer = ours(r) && (await r.response());
            if (entry.has(r)) entry.get(r).status = answer ? answer.status() : 0;
        });
        phone.context.on('requestfailed', (r) => {
            if (entry.has(r)) entry.get(r).status = 0;
        });
    });

    after(async () => {
        if (server) await server.stop();
        if (work) rmSync(work, {recursive: true, force: true});
    });

    test('a game played to its end is ranked at its final score', async () => {
        phone.expect(/Service Worker registration blocked|No offline play/);
        await open(phone.page, rig.site.origin + '/?seed=2');
        await startGame(phone);
        const end = await playToEnd(phone.page);
        const sent = await until(phone.page, async () => posts.find((p) => p.status === 201), 'the game stored');
        assert.deepEqual(sent.body.game, end.board.record);
        const row = await ownRow('town', sent.body.player);
        assert.ok(row, 'the player is on the town leaderboard');
        assert.deepEqual({rank: row.rank, score: row.score}, {rank: 1, score: end.score});
        assert.equal(end.board.record.score, end.score);
        await until(phone.page, async () => (await outboxOf(phone.page)).length === 0, 'an empty outbox');
        assert.equal(posts.length, 1, 'the game was posted once');
        await shot(phone.page, 'scores-sent.png');

        // The menu's trophy opens the server's page in a new tab, with the player's row marked.
        await toMenu(phone.page);
        const trophy = (await menuButtons(phone.page)).find((b) => b.id === kLeaderboardButton);
        const at = await toPage(phone.page, trophy.tap);
        const opened = phone.context.waitForEvent('page');
        await phone.page.touchscreen.tap(at.x, at.y);
        const board = await opened;
        await board.waitForLoadState();
        assert.equal(board.url(), `${server.url}/?player=${sent.body.player}`);
        assert.equal(Number(await board.textContent('#town tr.you .score')), end.score);
        await shot(board, 'scores-page.png');
        await board.close();
        phone.assertQuiet();
    });

    test('a game that ends while the server is down is sent after a reload, once it is back', async () => {
        phone.expect(/Service Worker registration blocked|No offline play/);
        phone.expect(/Score server not reached|ERR_CONNECTION_REFUSED/);
        const {page} = phone;
        const player = posts[0].body.player;
        await server.stop();
        posts.length = 0;
        // A farm this time: the player's town row keeps its best game, whatever this one scores.
        await startGame(phone, 1);
        const end = await playToEnd(page);
        await until(page, async () => posts.some((p) => p.status === 0), 'a post that found no server');
        await until(page, async () => (await outboxOf(page)).length === 1, 'the game in the outbox');

        // The page starts again with the server still away: the outbox comes back from the browser's
        // storage and its game is tried again from there.
        await page.reload();
        await firstFrame(page);
        const reloaded = documents;
        const retried = await until(page, async () => posts.find((p) => p.document === reloaded && p.status === 0),
                                    'a post from the reloaded page', 30000);
        assert.deepEqual(retried.body.game, end.board.record);

        server = await startScoreServer(work, {allowOrigin: rig.site.origin, port: server.port});
        const sent = await until(page, async () => posts.find((p) => p.status === 201), 'the game stored', 30000);
        assert.deepEqual(sent.body, {...sent.body, player, game: end.board.record});
        const row = await ownRow('farm', player);
        assert.deepEqual({rank: row && row.rank, score: row && row.score}, {rank: 1, score: end.score});
        await until(page, async () => (await outboxOf(page)).length === 0, 'an empty outbox');
        await page.waitForTimeout(1000);
        assert.deepEqual(posts.filter((p) => p.status !== 0).map((p) => p.status), [201], 'sent once');
        phone.assertQuiet();
    });
});
