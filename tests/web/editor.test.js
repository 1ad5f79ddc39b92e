// The editors as a person uses them: undo covers typing, a knob's whole drag
// as one step, and Revert; GLSL is coloured; search opens; and the editor's
// bundle is what the lockfile makes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { browserSuite, open, repo, reported, nextBuild, rewrite } from '../../testkit/browser.js';

const chromium = browserSuite();
const source = (p, id) => p.$eval(`#${id}`, (e) => e.value);

async function undo(p, id) {
    await p.focus(`#${id}`);
    await p.keyboard.down('Control');
    await p.keyboard.press('z');
    await p.keyboard.up('Control');
}

test('undo takes back a knob drag as one step, then the typing before it, and Revert', async () => {
    const { page: p } = await open(chromium.browser, chromium.url('?still=150,430,280'));
    const repository = await source(p, 'fragment');
    await rewrite(p, 'fragment', (text) => text.replace('const float focus = 0.28;', 'const float focus = 0.3;'));
    const typed = await source(p, 'fragment');
    // A drag: several values, the hand still for longer than the history
    // joins changes across (half a second), then more, then it lets go.
    const from = await reported(p);
    await p.$eval('#knobs input[data-name="maxShift"]', async (e) => {
        for (const v of [3.36, 'still', 5.6, 8.4]) {
            if (v === 'still') {
                await new Promise((resolve) => setTimeout(resolve, 700));
                continue;
            }
            e.value = String(v);
            e.dispatchEvent(new Event('input'));
        }
        e.dispatchEvent(new Event('change'));
    });
    await nextBuild(p, from);
    assert.match(await source(p, 'fragment'), /^const float maxShift = 8\.4;/m);
    await undo(p, 'fragment');
    assert.equal(await source(p, 'fragment'), typed, 'one undo: the text before the drag');
    await undo(p, 'fragment');
    assert.equal(await source(p, 'fragment'), repository, 'a second: the typing too');

    // Revert is undone like any edit.
    await rewrite(p, 'fragment', (text) => text.replace('const float sheen = 0.10;', 'const float sheen = 0.2;'));
    const edited = await source(p, 'fragment');
    const before = await reported(p);
    await p.click('#revert');
    await nextBuild(p, before);
    assert.equal(await source(p, 'fragment'), repository);
    await undo(p, 'fragment');
    assert.equal(await source(p, 'fragment'), edited, 'Revert undone');
    await p.close();
});

test("a knob's name leads to its constant's line in the editor", async () => {
    const { page: p } = await open(chromium.browser, chromium.url('?still=idle'));
    for (const [name, id] of [
        ['wavelength', 'fragment'],
        ['swellEnd', 'vertex'],
    ]) {
        await p.click(`#knobs .knob-row:has(input[data-name="${name}"]) .knob-name`);
        const selected = await p.$eval(`#${id}`, (e) => [
            e.contains(document.activeElement),
            e.value.slice(e.selectionStart, e.selectionEnd),
        ]);
        assert.equal(selected[0], true, `${name}: the ${id} editor has the focus`);
        assert.match(selected[1], new RegExp(`^const float ${name} = `), name);
    }
    await p.close();
});

test('an int division that becomes a float builds, with a warning on its "/" in the editor, the log and the status', async () => {
    const { page: p } = await open(chromium.browser, chromium.url('?still=idle'));
    const from = await reported(p);
    const edited = (t) => t.replace('gl_FragColor = colour * gl_Color;', 'gl_FragColor = colour * gl_Color * (1.0 + 1 / 2);');
    const fragment = edited(await source(p, 'fragment'));
    await rewrite(p, 'fragment', edited);
    await nextBuild(p, from);
    const [warning] = JSON.parse(await p.$eval('#fragment', (e) => e.dataset.diagnostics));
    assert.equal(warning?.severity, 'warning', 'a warning, not a refusal');
    assert.equal(fragment.slice(warning.from, warning.to), '/', 'on the "/"');
    assert.match(warning.message, /^"1 \/ 2" is an int division: 0; write 2\.0 for the fraction$/);
    assert.match(await p.$eval('#log', (e) => e.textContent), /WARNING: 0:\d+: "1 \/ 2" is an int division: 0/);
    assert.match(
        await p.$eval('#status', (e) => e.textContent),
        /^built: .*; warning: myShaderFrag2\.glsl, line \d+: "1 \/ 2" is an int division: 0/,
    );
    await p.close();
});

test('the sources are coloured as GLSL and Ctrl-F opens the search', async () => {
    const { page: p } = await open(chromium.browser, chromium.url('?still=idle'));
    const colours = await p.$eval('#vertex', (e) => {
        const colourOf = (word) => {
            const span = [...e.querySelectorAll('.cm-line span')].find((s) => s.textContent === word);
            return span ? getComputedStyle(span).color : null;
        };
        return {
            keyword: colourOf('uniform'),
            type: colourOf('float'),
            comment: colourOf('// Ripple, vertex stage. The library feeds the bitmap quad through the'),
        };
    });
    assert.ok(colours.keyword && colours.type && colours.comment, JSON.stringify(colours));
    assert.equal(new Set(Object.values(colours)).size, 3, `three colours: ${JSON.stringify(colours)}`);
    await p.focus('#vertex');
    await p.keyboard.down('Control');
    await p.keyboard.press('f');
    await p.keyboard.up('Control');
    await p.waitForSelector('#vertex .cm-search input[name="search"]');
    await p.close();
});

test('remaking the vendored bundles (the editor, the GLSL parser, the clips) from the lockfile gives the same bytes', async (t) => {
    let makeBundles;
    try {
        await import('esbuild');
        ({ makeBundles } = await import('../../scripts/bundle-vendor.mjs'));
    } catch {
        t.skip('esbuild (npm ci) is not installed');
        return;
    }
    const { files, licences } = await makeBundles();
    assert.deepEqual(
        Object.keys(files).map((file) => path.relative(repo, file)),
        ['web/vendor/codemirror.js', 'web/vendor/glsl-parser.js', 'web/vendor/recording.js'],
    );
    for (const [file, text] of Object.entries(files)) {
        assert.equal(text, await readFile(file, 'utf8'), `${path.relative(repo, file)}: run node scripts/bundle-vendor.mjs`);
    }
    assert.equal(licences, await readFile(path.join(repo, 'web/vendor/LICENSES.txt'), 'utf8'));
});
