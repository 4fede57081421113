// The score server's leaderboard page in Debian's chromium. Games played by the real game (the
// desktop build, headless) are posted to slidetown-server; the page must rank them, mark the asking
// player's row and show a hostile name as plain text; a page of the game's origin may post games
// (CORS), another origin may not. Needs the dev build (./test builds it); DEV_BUILD overrides where.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import {chromium} from 'playwright-core';

import {devBuild as dev, kMenuScreen, kStartButton, outDir, startScoreServer} from './support.mjs';

let work, scoreServer, scoreUrl, pageServer, pageOrigin, browser;

// A basic game played by the real game until the board is stuck; its record from the state dump.
function playedRecord(seed) {
    const dir = join(work, 'game' + seed);
    mkdirSync(dir);
    const run = (script) => {
        writeFileSync(join(dir, 'script.txt'), script);
        execFileSync(join(dev, 'slidetown'), ['--headless', '--size', '360x640', '--seed', String(seed), '--data-dir',
                                             join(dir, 'data'), '--script', join(dir, 'script.txt')],
                     {cwd: dir, stdio: 'ignore'});
    };
    run('at 3 dump menu.json\nat 3.1 quit\n');
    const menu = JSON.parse(readFileSync(join(dir, 'menu.json'), 'utf8'));
    const start = menu.buttons.find((b) => b.screen === kMenuScreen && b.id === kStartButton);
    let script = `at 3.2 tap ${start.tap[0]} ${start.tap[1]}\n`;
    const dirs = ['up', 'down', 'left', 'right'];
    for (let i = 0; i < 600; ++i) script += `at ${(5 + 0.15 * i).toFixed(2)} swipe ${dirs[i % 4]}\n`;
    run(script + 'at 100 dump end.json\nat 100.1 quit\n');
    const end = JSON.parse(readFileSync(join(dir, 'end.json'), 'utf8'));
    assert.equal(end.board.record.over, true);
    return end.board.record;
}

const playerOf = (n) => n.toString(16).padStart(32, '0');
const tokenOf = (n) => n.toString(16).padStart(64, 'e');

async function post(player, name, game) {
    const r = await fetch(scoreUrl + '/v1/games', {
        method: 'POST',
        headers: {'Content-Type': 'application/json'},
        body: JSON.stringify({player: playerOf(player), token: tokenOf(player), name, game}),
    });
    return {status: r.status, body: await r.json()};
}

before(async () => {
    mkdirSync(outDir, {recursive: true});
    work = mkdtempSync(join(tmpdir(), 'slidetown-leaderboard-'));
    // A page of "the game's origin", from which the browser posts.
    pageServer = createServer((req, res) => {
        res.writeHead(200, {'Content-Type': 'text/html'});
        res.end('<!DOCTYPE html><title>game</title>');
    });
    await new Promise((r) => pageServer.listen(0, '127.0.0.1', r));
    pageOrigin = `http://127.0.0.1:${pageServer.address().port}`;
    scoreServer = await startScoreServer(work, {allowOrigin: pageOrigin});
    scoreUrl = scoreServer.url;
    browser = await chromium.launch({
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
        headless: true,
        args: ['--disable-background-networking', '--disable-component-update', '--no-first-run'],
    });
});

after(async () => {
    if (browser) await browser.close();
    if (scoreServer) await scoreServer.stop();
    if (pageServer) pageServer.close();
    if (work) rmSync(work, {recursive: true, force: true});
});

describe('the leaderboard page', {concurrency: false}, () => {
    test('ranks real games, marks the player and shows a hostile name as text', async () => {
        const games = [3, 5, 9].map(playedRecord).sort((a, b) => b.score - a.score);
        assert.ok(games[0].score > games[2].score);
        const hostile = '<script>x()</script>';
        // Best first: Ann, the hostile name, Bob. A forged score is refused and changes nothing.
        assert.equal((await post(1, 'Ann', games[0])).status, 201);
        assert.equal((await post(2, hostile, games[1])).status, 201);
        assert.equal((await post(3, 'Bob & co', games[2])).status, 201);
        const forged = await post(4, 'Cheat', {...games[2], score: games[0].score * 10});
        assert.equal(forged.status, 422);

        const page = await browser.newPage({viewport: {width: 390, height: 844}, deviceScaleFactor: 2});
        let dialogs = 0;
        page.on('dialog', async (d) => {
            ++dialogs;
            await d.dismiss();
        });
        await page.goto(`${scoreUrl}/?player=${playerOf(3)}`);
        const rows = await page.$$eval('#town tbody tr', (trs) => trs.map((tr) => ({
            rank: tr.querySelector('.rank').textContent,
            name: tr.querySelector('.name').firstChild.textContent.trim(),
            score: Number(tr.querySelector('.score').textContent),
            you: tr.classList.contains('you'),
        })));
        assert.deepEqual(rows, [
            {rank: '1', name: 'Ann', score: games[0].score, you: false},
            {rank: '2', name: hostile, score: games[1].score, you: false},
            {rank: '3', name: 'Bob & co', score: games[2].score, you: true},
        ]);
        assert.equal(await page.$$eval('script', (s) => s.length), 0);
        assert.equal(dialogs, 0);
        assert.match(await page.textContent('#farm'), /No games yet/);
        await page.screenshot({path: join(outDir, 'leaderboard.png'), fullPage: true});
        await page.close();
    });

    test("the game's origin may post games from the browser, another may not", async () => {
        const game = playedRecord(11);
        const page = await browser.newPage();
        const send = (player) => page.evaluate(async ([url, body]) => {
            try {
                const r = await fetch(url + '/v1/games',
                                      {method: 'POST', headers: {'Content-Type': 'application/json'}, body});
                return r.status;
            } catch (e) {
                return 'refused';
            }
        }, [scoreUrl, JSON.stringify({player: playerOf(player), token: tokenOf(player), name: 'Web', game})]);
        await page.goto(pageOrigin + '/');
        assert.equal(await send(20), 201);
        // The same page served from another origin (localhost is not 127.0.0.1 to the browser).
        await page.goto(pageOrigin.replace('127.0.0.1', 'localhost') + '/');
        assert.equal(await send(21), 'refused');
        await page.close();
        const board = await (await fetch(`${scoreUrl}/v1/leaderboards/town?around=${playerOf(21)}`)).json();
        assert.deepEqual(board.around, []);
    });
});
