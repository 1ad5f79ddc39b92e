// The program's own values beside the page's: the inspector's column asked
// of the local server, which runs the program's start-up on its own driver
// (Mesa's llvmpipe here) while the page reads its values from WebGL
// (SwiftShader). Value by value over the corpus, a planted difference found
// at its variable, and the column's answers where the program cannot be
// asked.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { inspectorMissing, started } from '../../testkit/pair-server.js';
import { readPairs } from '../../testkit/pairs.js';
import { stepsBound } from '../../web/ui/program-column.js';

// What the program's column needs here: the helper built, and a display or Xvfb.

// The ripple's centre in these tests.
const centre = { x: 430, y: 280 };

// Alt-click at window pixel (x, y): every row's page value and program value.
async function inspected(p, kit, x, y) {
    await kit.altClick(p, x, y);
    await kit.programColumnFor(p, x, y, 60000);
    return p.evaluate(() => ({
        line: document.getElementById('inspector-program').textContent,
        state: document.getElementById('inspector-program').dataset.state,
        rows: [...document.querySelectorAll('#inspector-values tbody tr')].map((tr) => {
            const td = tr.querySelector('td.program');
            return { name: tr.dataset.var, page: tr.dataset.value, program: td?.dataset.program, steps: Number(td?.dataset.steps) };
        }),
    }));
}

// A folder with the pair, its page open: { s, p, chromium, kit }.
async function servedPage(options = {}) {
    const kit = await import('../../testkit/browser.js');
    const s = await started();
    const chromium = await kit.launch();
    const { page: p } = await kit.open(chromium.browser, `http://127.0.0.1:${s.port}/web/`, options);
    return { s, p, chromium, kit };
}

// The folder's files replaced on disk; resolves once the page has built them.
async function putPair(s, p, kit, pair) {
    const from = await kit.reported(p);
    await writeFile(path.join(s.dir, 'myShaderVert.glsl'), pair.vertex);
    await writeFile(path.join(s.dir, 'myShaderFrag2.glsl'), pair.fragment);
    await p.waitForFunction(
        (v, f) => document.getElementById('vertex').value === v && document.getElementById('fragment').value === f,
        { timeout: 60000 },
        pair.vertex,
        pair.fragment,
    );
    await kit.nextBuild(p, from);
}

const pixels = [
    [580, 280], // on the ring at tick 30 (radius 150)
    [430, 280], // the ripple's centre
    [120, 520], // off the ring
];

test('value by value: every pair of the corpus that both build gives the page and the program the same values', async (t) => {
    const why = await inspectorMissing();
    if (why) {
        return t.skip(why);
    }
    const cases = (await readPairs()).filter((c) => c.builds === 'both');
    const { s, p, chromium, kit } = await servedPage();
    let worst = { steps: 0 };
    try {
        for (const c of cases) {
            await putPair(s, p, kit, c);
            for (const tick of [30, 90]) {
                await kit.pausedAt(p, tick, centre);
                for (const [x, y] of pixels) {
                    const seen = await inspected(p, kit, x, y);
                    assert.equal(seen.state, 'shown', `${c.name}, tick ${tick}, (${x}, ${y}): ${seen.line}`);
                    for (const row of seen.rows) {
                        assert.ok(row.steps <= stepsBound, `${c.name}, tick ${tick}, (${x}, ${y}): ${JSON.stringify(row)}`);
                        if (row.steps > worst.steps) {
                            worst = { ...row, pair: c.name, tick, x, y };
                        }
                    }
                }
            }
        }
        console.log(`${cases.length} pairs, the most float32 steps apart: ${JSON.stringify(worst)}`);
    } finally {
        await chromium.close();
        await s.done();
    }
});

test("a planted difference, an int made a float wrongly by the page's adaptation, is found and named at its variable", async (t) => {
    const why = await inspectorMissing();
    if (why) {
        return t.skip(why);
    }
    // The page's rewrite of a converted int literal made wrong on purpose: "2" as 2.5, not 2.0.
    const prepare = async (page) => {
        await page.setRequestInterception(true);
        page.on('request', async (request) => {
            if (!request.url().endsWith('/web/glsl/check/conversions.js')) {
                return request.continue();
            }
            const own = await fetch(request.url()).then((r) => r.text());
            return request.respond({ status: 200, contentType: 'text/javascript', body: own.replace("insert: '.0'", "insert: '.5'") });
        });
    };
    const { s, p, chromium, kit } = await servedPage({ prepare });
    try {
        const pair = { vertex: await s.read('myShaderVert.glsl'), fragment: await s.read('myShaderFrag2.glsl') };
        const fragment = pair.fragment.replace(
            'gl_FragColor = colour * gl_Color;',
            'float planted = 2;\n    gl_FragColor = colour * gl_Color * (planted * 0.5);',
        );
        await putPair(s, p, kit, { ...pair, fragment });
        await kit.pausedAt(p, 30, centre);
        const seen = await inspected(p, kit, 580, 280);
        const apart = seen.rows.filter((row) => row.steps > stepsBound);
        assert.equal(apart[0]?.name, 'planted', `the first value apart is the planted one: ${JSON.stringify(apart)}`);
        assert.deepEqual([apart[0].page, apart[0].program], ['2.5', '2']);
        assert.match(seen.line, /\d+ of \d+ values differ from the page's by more than 4 float32 steps \(marked\)/);
        assert.ok(
            await p.$eval('[data-var="planted"] td.program', (td) => td.classList.contains('differs') && /steps\)$/.test(td.textContent)),
        );
    } finally {
        await chromium.close();
        await s.done();
    }
});

test("the column says in one line why it is empty: the folder's pair refused by the program, edits the folder's files do not hold, the page not served by scripts/web.sh", async (t) => {
    const why = await inspectorMissing();
    if (why) {
        return t.skip(why);
    }
    const { s, p, chromium, kit } = await servedPage();
    const server = await kit.serve();
    try {
        await kit.pausedAt(p, 30, centre);
        assert.equal((await inspected(p, kit, 580, 280)).state, 'shown');
        // The folder's pair refused: the page draws another in its place, the program says why in its own lines.
        const pair = { vertex: await s.read('myShaderVert.glsl'), fragment: await s.read('myShaderFrag2.glsl') };
        const broken = pair.fragment.replace('gl_FragColor = colour * gl_Color;', 'gl_FragColor = colour * gl_Color');
        const before = await kit.reported(p);
        await writeFile(path.join(s.dir, 'myShaderFrag2.glsl'), broken);
        await p.waitForFunction((f) => document.getElementById('fragment').value === f, { timeout: 60000 }, broken);
        await kit.nextBuild(p, before);
        const refused = await inspected(p, kit, 579, 280);
        assert.deepEqual(
            [refused.state, /the program refuses this pair\. .*Error in create myShader/.test(refused.line)],
            ['unavailable', true],
            refused.line,
        );
        await putPair(s, p, kit, pair);
        const from = await kit.reported(p);
        await kit.edit(
            p,
            'fragment',
            (await p.$eval('#fragment', (e) => e.value)).replace('const float highlight = 0.5;', 'const float highlight = 0.4;'),
        );
        await kit.nextBuild(p, from);
        const edited = await inspected(p, kit, 581, 280);
        assert.deepEqual(
            [edited.state, /not the folder's files as they are on disk.*Save/.test(edited.line)],
            ['unavailable', true],
            edited.line,
        );
        assert.ok(
            edited.rows.every((row) => row.program === undefined),
            "no program value beside the page's edited one",
        );
        const { page: q } = await kit.open(chromium.browser, `${server.base}/web/index.html`);
        await kit.pausedAt(q, 30, centre);
        const plain = await inspected(q, kit, 580, 280);
        assert.deepEqual([plain.state, /need the page served by scripts\/web\.sh/.test(plain.line)], ['unavailable', true], plain.line);
        assert.ok(plain.rows.length > 40 && plain.rows.every((row) => row.page), "the page's own values are there all the same");
    } finally {
        server.close();
        await chromium.close();
        await s.done();
    }
});
