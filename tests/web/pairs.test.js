// One pair, two places: the small edits of tests/fixtures/pairs.txt, each
// typed into the page as a user would. What the table says builds in both
// builds here and draws the native reference pictures (which
// tests/pairs_tests.cpp holds the program's frames to); what only the
// program builds, or neither, the page refuses before WebGL is asked, at the
// line of the edit, saying which of the two would refuse it and why.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { afterPaint, browserSuite, editAll, grab, loadPng, nextBuild, open, reported, repo, rms } from '../../testkit/browser.js';
import { readPairs } from '../../testkit/pairs.js';

const chromium = browserSuite();
const cases = await readPairs();

// Half of the shared tolerance of 1 between the page's frame and the
// program's: the program's frames are held within the other half of the
// same pictures.
const tolerance = 0.5;
const words = { program: 'the program would build this, but WebGL 1', neither: 'the program would refuse this' };

// Types the case's pair into both editors and waits for its build.
async function typePair(p, c) {
    const from = await reported(p);
    await editAll(p, { vertex: c.vertex, fragment: c.fragment });
    await nextBuild(p, from);
    await afterPaint(p);
    return p.evaluate(() => ({
        status: document.getElementById('status').textContent,
        log: document.getElementById('log').textContent,
        diagnostics: ['vertex', 'fragment'].flatMap((stage) =>
            JSON.parse(document.getElementById(stage).dataset.diagnostics || '[]').map((d) => ({ stage, ...d })),
        ),
    }));
}

// The reference states of tests/reference/, centred at (430, 280).
for (const [state, still] of [
    ['idle', 'idle'],
    ['small-ring', '25,430,280'],
    ['mid-ring', '150,430,280'],
    ['near-peak', '260,430,280'],
    ['shrinking', '80,430,280'],
]) {
    test(`every pair of the table at ${state}: built and drawn as the program draws it, or refused with the reason`, async () => {
        const { page: p, state: ready } = await open(chromium.browser, chromium.url(`?still=${still}`));
        assert.equal(ready, 'ready');
        const want = await loadPng(path.join(repo, 'tests/reference', `${state}.png`));
        const worst = { rms: 0, name: '' };
        for (const c of cases) {
            const said = await typePair(p, c);
            if (c.builds === 'both') {
                const errors = said.log.split('\n').filter((l) => l && !/^(vertex|fragment) shader:$|^WARNING: /.test(l));
                assert.deepEqual(errors, [], `${c.name}: ${said.log}`);
                assert.match(said.status, /built/, c.name);
                const difference = rms(await grab(p), want);
                assert.ok(difference <= tolerance, `${c.name}: rms ${difference} against tests/reference/${state}.png`);
                if (difference >= worst.rms) {
                    Object.assign(worst, { rms: difference, name: c.name });
                }
                continue;
            }
            assert.match(said.status, /build failed/, `${c.name}: ${said.status}`);
            assert.ok(said.log.includes(words[c.builds]), `${c.name}: the log says ${said.log}`);
            assert.ok(said.log.includes(c.says), `${c.name}: the log does not say "${c.says}": ${said.log}`);
            // At the line of the edit, in the editor of its stage.
            assert.equal(said.diagnostics.length, 1, `${c.name}: ${JSON.stringify(said.diagnostics)}`);
            const [{ stage, line }] = said.diagnostics;
            const text = c[stage].split('\n')[line - 1];
            assert.ok(text?.includes(c.at.trim()), `${c.name}: the message points at ${stage} line ${line}, "${text}"`);
        }
        console.log(`${state}: ${cases.length} pairs; the largest rms of those built, ${worst.rms.toFixed(4)} (${worst.name})`);
        await p.close();
    });
}
