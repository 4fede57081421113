// The game's log in the browser console: each level has its console method, only warnings and
// errors by default, everything with ?verbose=1 in the address.
import assert from 'node:assert/strict';
import {before, describe, test} from 'node:test';

import {testRig, open, startGame, swipeUntil} from './support.mjs';

const rig = testRig();
let phone;

before(async () => {
    phone = await rig.launch();
});

// The game's lines a short game sends to the console, as "type: text".
async function gameLines(query) {
    const {page} = phone;
    const lines = [];
    const listen = (m) => lines.push(`${m.type()}: ${m.text()}`);
    page.on('console', listen);
    await open(page, rig.site.origin + '/' + query);
    await startGame(phone);
    await swipeUntil(phone, (st) => st.score > 0, 'a merge', 40);
    page.off('console', listen);
    return lines;
}

describe('the log in the console', {concurrency: false}, () => {
    test('a game logs nothing by default and every line at its level with ?verbose=1', async () => {
        const quiet = await gameLines('?seed=7');
        assert.deepEqual(quiet.filter((l) => /gen tile|Seed |Connected Game Service/.test(l)), [], quiet.join('\n'));

        const verbose = await gameLines('?seed=7&verbose=1');
        // Info lines (the game's "gen tile") go to console.log, with the game's text unchanged.
        assert.ok(verbose.some((l) => /^log: gen tile : \d, \d$/.test(l)), verbose.join('\n'));
        assert.ok(!verbose.some((l) => /^warning: gen tile/.test(l)), verbose.join('\n'));
        phone.assertQuiet();
    });
});
