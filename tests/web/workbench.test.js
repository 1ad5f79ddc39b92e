// The workbench: a scrubbed tick shows the program's frame for it, a knob
// rewrites the text and the frame, a link carries an edited pair and its
// frame (clips are clips.test.js's).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import {
    browserSuite,
    open,
    grab,
    fromDataUrl,
    loadPng,
    rms,
    canvasPoint,
    repo,
    reported,
    afterPaint,
    nextBuild,
    addLoopBoundKnob,
    rewrite,
    turnKnob,
} from '../../testkit/browser.js';
import { encodePair } from '../../web/files/share.js';

const chromium = browserSuite();
const page = chromium.url;
const referenceTolerance = 0.25; // as in page.test.js: one tick moves the frame by 3.5 to 10

async function stillFrame(query) {
    const { page: p, state } = await open(chromium.browser, page(query));
    assert.equal(state, 'ready', `${query}: ${await p.$eval('#status', (e) => e.textContent)}`);
    const frame = await grab(p);
    await p.close();
    return frame;
}

async function scrub(p, tick) {
    await p.$eval(
        '#tick',
        (e, t) => {
            e.value = String(t);
            e.dispatchEvent(new Event('input'));
        },
        tick,
    );
    await afterPaint(p);
}

test('a scrubbed tick shows the program frame for it: the still of the same values and the native reference', async () => {
    const { page: p } = await open(chromium.browser, page());
    await p.click('#play'); // pause
    const at = await canvasPoint(p, 430, 280);
    await p.mouse.move(at.x, at.y);
    await p.mouse.click(at.x, at.y); // a click while paused plays its ripple from tick 0
    // It plays: the ticks of this click run (the last ripple's tick was 123).
    await p.waitForFunction(
        () => {
            const tick = Number(document.documentElement.dataset.rippleTick);
            return tick > 0 && tick < 123;
        },
        { polling: 'raf' },
    );
    assert.equal(await p.$eval('#play', (e) => e.textContent), 'Pause', 'the click plays');
    await scrub(p, 0);
    assert.equal((await reported(p)).rippleTick, 0);
    assert.equal(rms(await grab(p), await stillFrame('?still=0,430,280')), 0, 'tick 0');

    await scrub(p, 30);
    assert.match(
        await p.$eval('#readout', (e) => e.value),
        /^tick 30 · radius 150 · speed \+5 · dt 3\.1416 · warp on · pointer \(430, 280\)$/,
    );
    const tick30 = await grab(p);
    const mid = rms(tick30, await loadPng(path.join(repo, 'tests/reference/mid-ring.png')));
    console.log(`tick 30 against mid-ring.png: rms ${mid.toFixed(4)}`);
    assert.ok(mid <= referenceTolerance, `rms ${mid}`);
    assert.equal(rms(tick30, await stillFrame('?still=150,430,280')), 0, 'tick 30 is ?still=150');

    // With the canvas focused: the arrows step, Space plays.
    await p.focus('#frame');
    await p.keyboard.press('ArrowRight');
    await p.keyboard.press('ArrowRight');
    await p.keyboard.press('ArrowLeft');
    await afterPaint(p);
    assert.equal((await reported(p)).rippleTick, 31);
    assert.equal(rms(await grab(p), await stillFrame('?still=155,430,280')), 0, 'tick 31');
    await scrub(p, 61); // the turn: radius 305, speed -5
    assert.match(await p.$eval('#readout', (e) => e.value), /radius 305 · speed -5/);
    assert.equal(rms(await grab(p), await stillFrame('?still=305,430,280')), 0, 'tick 61');
    await scrub(p, 90);
    assert.equal(rms(await grab(p), await stillFrame('?still=160,430,280')), 0, 'tick 90 on the way back');
    const from = await reported(p);
    await p.keyboard.press(' ');
    await p.waitForFunction((t) => Number(document.documentElement.dataset.rippleTick) > t, { polling: 'raf' }, from.rippleTick);
    assert.equal(await p.$eval('#play', (e) => e.textContent), 'Pause', 'Space plays');
    await p.close();
});

test('a knob rewrites its number in the text and rebuilds; knobs follow the text', async () => {
    const { page: p } = await open(chromium.browser, page('?still=150,430,280'));
    const before = await grab(p);
    const names = await p.$$eval('#knobs input[type=range]', (inputs) => inputs.map((e) => e.dataset.name));
    for (const name of ['maxShift', 'wavelength', 'swellEnd', 'fadeEnd']) {
        assert.ok(names.includes(name), `no knob for ${name}: ${names}`);
    }
    // Every knob reaches the top of its range, three times the value.
    const short = await p.$$eval('#knobs input[type=range]', (inputs) =>
        inputs
            .map((e) => {
                const was = e.value;
                e.value = e.max;
                const top = e.value === e.max ? '' : `${e.dataset.name}: ${e.value} of ${e.max}`;
                e.value = was;
                return top;
            })
            .filter(Boolean),
    );
    assert.deepEqual(short, []);
    await turnKnob(p, 'maxShift', 5.6);
    assert.match(await p.$eval('#fragment', (e) => e.value), /^const float maxShift = 5\.6;/m);
    assert.match(await p.$eval('#knobs', (e) => e.textContent), /maxShift.*5\.6/);
    assert.ok(rms(await grab(p), before) > 0.5, 'the frame changed');
    // Back to the repository's value: the same frame as before.
    const from = await reported(p);
    await p.click('#knobs button[aria-label^="maxShift"]');
    await nextBuild(p, from);
    assert.match(await p.$eval('#fragment', (e) => e.value), /^const float maxShift = 2\.8;/m);
    assert.equal(rms(await grab(p), before), 0);

    // A constant typed in adds a knob; removed, it goes.
    await rewrite(p, 'fragment', (text) => text.replace('void main() {', 'const float extra = -2.0;\nvoid main() {'));
    const extra = await p.$eval('#knobs input[data-name="extra"]', (e) => [e.min, e.max, e.value].map(Number));
    assert.deepEqual(extra, [-6, 0, -2]);
    await p.$eval('#fragment', (e) => {
        e.value = e.value.replace('const float extra = -2.0;\n', '');
        e.dispatchEvent(new Event('input'));
    });
    // (The knobs follow once the typing pauses.)
    await p.waitForFunction(() => !document.querySelector('#knobs input[data-name="extra"]'));
    await p.close();
});

// The repository's fragment source with a vec3 "tint" and an int "shades"
// that its colour is multiplied by.
const tinted = (text) =>
    text
        .replace('void main() {', 'const vec3 tint = vec3(1.0, 0.8, 0.6);\nconst int shades = 3;\nvoid main() {')
        .replace(
            'gl_FragColor = colour * gl_Color;',
            'gl_FragColor = vec4(colour.rgb * tint * (float(shades) / 3.0), colour.a) * gl_Color;',
        );

test('a vector constant has a knob a component and a colour picker; an int steps by 1', async () => {
    const { page: p } = await open(chromium.browser, page('?still=150,430,280'));
    await rewrite(p, 'fragment', tinted);
    const knobs = await p.$$eval('#knobs input[data-name^="tint"], #knobs input[data-name="shades"]', (inputs) =>
        inputs.map((e) => [e.type, e.dataset.name, e.value, e.step]),
    );
    assert.deepEqual(
        knobs.map(([type, name, value]) => [type, name, value]),
        [
            ['range', 'tint.x', '1'],
            ['range', 'tint.y', '0.8'],
            ['range', 'tint.z', '0.6'],
            ['color', 'tint', '#ffcc99'],
            ['range', 'shades', '3'],
        ],
    );
    assert.equal(knobs[4][3], '1', 'an int steps by 1');
    const before = await grab(p);
    await turnKnob(p, 'tint.y', 0.4);
    assert.match(await p.$eval('#fragment', (e) => e.value), /const vec3 tint = vec3\(1\.0, 0\.4, 0\.6\);/);
    assert.ok(rms(await grab(p), before) > 0.5, 'the frame follows a component');
    await turnKnob(p, 'shades', 2);
    assert.match(await p.$eval('#fragment', (e) => e.value), /const int shades = 2;/);

    // The colour rewrites the three components at once, as one undo step.
    const from = await reported(p);
    await p.$eval('#knobs input[type=color][data-name="tint"]', (e) => {
        e.value = '#336699';
        e.dispatchEvent(new Event('input'));
        e.dispatchEvent(new Event('change'));
    });
    await nextBuild(p, from);
    assert.match(await p.$eval('#fragment', (e) => e.value), /const vec3 tint = vec3\(0\.2, 0\.4, 0\.6\);/);
    assert.equal(await p.$eval('#knobs input[data-name="tint.x"]', (e) => e.value), '0.2', 'the components follow the colour');
    await p.waitForFunction(() => document.getElementById('fragment').dataset.editor === 'ready');
    await p.focus('#fragment .cm-content');
    await p.keyboard.down('Control');
    await p.keyboard.press('z');
    await p.keyboard.up('Control');
    assert.match(
        await p.$eval('#fragment', (e) => e.value),
        /const vec3 tint = vec3\(1\.0, 0\.4, 0\.6\);/,
        'one undo takes the colour back',
    );
    await p.close();
});

test("a component's drag is drawn through the stand-in, a paint a value", async () => {
    const { page: p } = await open(chromium.browser, page('?still=150,430,280'));
    await rewrite(p, 'fragment', tinted);
    const before = await grab(p);
    const held = await drag(p, 'tint.z', [0.3, 0.1]);
    if (held.handedOver) {
        console.log(`tint.z: paints over the frame budget; the drag was handed to its builds (${held.paints})`);
        await p.close();
        return;
    }
    assert.deepEqual(held.paints, [1, 1]);
    assert.equal(held.builds, 0, 'no build on a move');
    const during = fromDataUrl(held.frame);
    assert.ok(rms(during, before) > 0.5, 'the frame follows the drag');
    await p.$eval('#knobs input[data-name="tint.z"]', (e) => e.dispatchEvent(new Event('change')));
    await nextBuild(p, held.end);
    assert.equal(rms(await grab(p), during), 0, 'the built text draws the frame the drag showed');
    await p.close();
});

test('a source the reader cannot parse but the compiler builds still draws; the knobs panel says what is off, and where', async () => {
    const { page: p } = await open(chromium.browser, page('?still=150,430,280'));
    const before = await grab(p);
    // A function-like macro opened by another macro: the preprocessor of
    // the reader stops at it, WebGL's expands it.
    await rewrite(p, 'fragment', (text) =>
        text
            .replace('void main() {', '#define SAME(x) x\n#define OPEN SAME(\nvoid main() {')
            .replace('gl_FragColor = colour * gl_Color;', 'gl_FragColor = OPEN colour) * gl_Color;'),
    );
    assert.match(await p.$eval('#status', (e) => e.textContent), /^built/);
    assert.equal(rms(await grab(p), before), 0, 'the same frame');
    const note = await p.$eval('#reader-note', (e) => (e.hidden ? '' : e.textContent));
    assert.match(
        note,
        /myShaderFrag2\.glsl, line \d+: the preprocessor stopped: .*Its knobs are off until the reader can read it; the build says whether the pair draws/,
    );
    const line = Number(/line (\d+)/.exec(note)[1]);
    const lines = (await p.$eval('#fragment', (e) => e.value)).split('\n');
    assert.match(lines[line - 1], /OPEN colour\)/, 'the line where the reader stopped');
    assert.equal(await p.$$eval('#knobs input[data-source="fragment"]', (l) => l.length), 0, 'no fragment knobs');
    assert.ok((await p.$$eval('#knobs input[data-source="vertex"]', (l) => l.length)) >= 5, 'the vertex knobs stay');
    await p.close();
});

// A hand that drags a knob through `values` and holds it: each move is
// dispatched as the slider does and repeated at every paint until the page
// has drawn it (or built it instead), so the page never sees the hand rest.
// Returns the paints each value took to show, the builds meanwhile, whether
// the page handed the drag to its builds (it does after two paints slower
// than the frame budget, as on a busy machine) and the canvas at the end.
async function drag(p, name, values) {
    return p.evaluate(
        async (name, values) => {
            const knob = document.querySelector(`#knobs input[data-name="${name}"]`);
            const d = document.documentElement.dataset;
            const paint = () => new Promise((resolve) => requestAnimationFrame(resolve));
            const move = (v) => {
                knob.value = String(v);
                knob.dispatchEvent(new Event('input'));
            };
            const builds = Number(d.builds);
            const paints = [];
            let handedOver = false;
            for (const v of values) {
                const shown = Number(d.knobValues);
                move(v);
                let n = 0;
                while (Number(d.knobValues) === shown && Number(d.builds) === builds) {
                    await paint();
                    ++n;
                    handedOver ||= d.drag === 'rebuilding';
                    move(v);
                }
                paints.push(n);
            }
            return {
                paints,
                handedOver,
                builds: Number(d.builds) - builds,
                end: { builds: Number(d.builds) },
                frame: document.getElementById('frame').toDataURL('image/png'),
            };
        },
        name,
        values,
    );
}

test('a dragged knob shows each value at the next paint, the frame its text builds when the hand rests', async () => {
    const { page: p } = await open(chromium.browser, page('?still=150,430,280'));
    const before = await grab(p);
    for (const [name, values, literal] of [
        ['maxShift', [3.5, 4.2, 4.9, 5.6], 'maxShift = 5.6;'],
        ['swellEnd', [60, 80, 100], 'swellEnd = 100.0;'], // a vertex stage constant
    ]) {
        const held = await drag(p, name, values);
        if (held.handedOver) {
            // Paints slower than the budget: the page built the turns
            // instead, and the frame at hand may be an earlier turn's.
            console.log(`${name}: paints over the frame budget; the drag was handed to its builds (${held.paints})`);
            await p.$eval(`#knobs input[data-name="${name}"]`, (e) => e.dispatchEvent(new Event('change')));
            await p.waitForFunction(() => document.documentElement.dataset.drag === 'idle');
            assert.match((await p.$eval('#fragment', (e) => e.value)) + (await p.$eval('#vertex', (e) => e.value)), new RegExp(literal));
            continue;
        }
        assert.deepEqual(
            held.paints,
            values.map(() => 1),
            `${name}: one paint a value`,
        );
        assert.equal(held.builds, 0, `${name}: a drag does not build the text on every move`);
        const during = fromDataUrl(held.frame);
        assert.ok(rms(during, before) > 0.5, `${name}: the frame follows the drag`);
        // Let go (or, on a busy machine, still long enough to count as at
        // rest before this): the text is built, and its frame is the one the
        // drag showed.
        await p.$eval(`#knobs input[data-name="${name}"]`, (e) => e.dispatchEvent(new Event('change')));
        await nextBuild(p, held.end);
        assert.match((await p.$eval('#fragment', (e) => e.value)) + (await p.$eval('#vertex', (e) => e.value)), new RegExp(literal));
        assert.equal(rms(await grab(p), during), 0, `${name}: the built text draws the frame the drag showed`);
    }
    await p.close();
});

// Every knob's whole range gives a picture: at both ends of each, with the
// ripple at radius 150 and with none, no pixel is black (bg0.png has none,
// and the darkest the look makes a pixel is well above it; a division by
// zero or the root of a negative number makes it exactly black).
test('every knob at either end of its range gives a picture, with and without a ripple', async () => {
    const blackPixels = (frame) => {
        let n = 0;
        for (let k = 0; k < frame.data.length; k += 4) {
            n += frame.data[k] === 0 && frame.data[k + 1] === 0 && frame.data[k + 2] === 0 ? 1 : 0;
        }
        return n;
    };
    const failures = [];
    for (const still of ['150,430,280', 'idle']) {
        const { page: p } = await open(chromium.browser, page(`?still=${still}`));
        const knobs = await p.$$eval('#knobs input[type=range]', (inputs) =>
            inputs.map((e) => ({ name: e.dataset.name, min: Number(e.min), max: Number(e.max), value: Number(e.value) })),
        );
        assert.ok(knobs.length >= 16, `${knobs.length} knobs`);
        assert.equal(blackPixels(await grab(p)), 0, `${still}: the repository's values`);
        for (const knob of knobs) {
            for (const end of [knob.min, knob.max]) {
                await turnKnob(p, knob.name, end);
                const black = blackPixels(await grab(p));
                if (black > 0) {
                    failures.push(`${knob.name} = ${end} at ${still}: ${black} black pixels`);
                }
            }
            await turnKnob(p, knob.name, knob.value);
        }
        await p.close();
    }
    assert.deepEqual(failures, []);
});

test('a knob that bounds a loop has no stand-in: each turn is a build', async () => {
    const { page: p } = await open(chromium.browser, page('?still=150,430,280'));
    await addLoopBoundKnob(p);
    const one = await grab(p);
    const turned = await reported(p);
    await turnKnob(p, 'taps', 3);
    const after = await reported(p);
    assert.equal(after.builds, turned.builds + 1);
    assert.equal(after.knobValues, turned.knobValues, 'nothing drawn through a stand-in');
    assert.match(await p.$eval('#status', (e) => e.textContent), /^built/);
    assert.ok(rms(await grab(p), one) > 1, 'two more darkening taps');
    await p.close();
});

test('a drag to a value that makes the frame far too slow ends in that value refused, like any slow pair', async () => {
    const { page: p } = await open(chromium.browser, page('?still=150,430,280'));
    await rewrite(p, 'fragment', (text) =>
        text
            .replace('void main() {', 'const float heavy = 0.0;\nvoid main() {')
            .replace(
                'gl_FragColor = colour * gl_Color;',
                'if (heavy > 0.5) { for (int i = 0; i < 2000; i++) { colour.rgb = sin(colour.rgb + 0.01); } }\n    gl_FragColor = colour * gl_Color;',
            ),
    );
    const held = await drag(p, 'heavy', [0.2]); // cheap: the stand-in is judged and drawn
    if (held.handedOver) {
        // The stand-in's one estimate came out over the budget (a stall on a
        // busy machine): every turn is a build from here, and the heavy one
        // is refused as a build, which is what this test holds the page to.
        console.log(`heavy: the stand-in was over the frame budget; the drag was handed to its builds (${held.paints})`);
    } else {
        assert.deepEqual(held.paints, [1], `builds meanwhile: ${held.builds}`);
    }
    const fast = await grab(p);
    await p.$eval('#knobs input[data-name="heavy"]', (e) => {
        e.value = '1';
        e.dispatchEvent(new Event('input'));
    });
    await p.waitForFunction(() => /too slow/.test(document.getElementById('status').textContent), { timeout: 60000 });
    await afterPaint(p);
    const heavy = await p.$eval('#fragment', (e) => Number(/^const float heavy = ([^;]*);/m.exec(e.value)[1]));
    assert.ok(heavy > 0.5, `the text keeps the value turned to: ${heavy}`);
    assert.equal(rms(await grab(p), fast), 0, 'the frame of the last pair that was fast enough');
    await p.close();
});

test('a link carries an edited pair and its frame', async () => {
    const { page: p } = await open(chromium.browser, page('?still=150,430,280'));
    await turnKnob(p, 'wavelength', 52);
    const edited = await grab(p);
    await p.click('#share');
    await p.waitForFunction(() => document.getElementById('link').value !== '');
    const link = await p.$eval('#link', (e) => e.value);
    console.log(`link for the repository pair with one constant changed: ${link.length} characters`);
    assert.match(link, /\?still=150,430,280#pair=[\w-]+$/);
    const sources = await p.evaluate(() => [document.getElementById('vertex').value, document.getElementById('fragment').value]);
    await p.close();

    const { page: q, state } = await open(chromium.browser, link);
    assert.equal(state, 'ready');
    assert.deepEqual(await q.evaluate(() => [document.getElementById('vertex').value, document.getElementById('fragment').value]), sources);
    assert.equal(rms(await grab(q), edited), 0, 'the same frame');
    assert.match(await q.$eval('#edited', (e) => (e.hidden ? '' : e.textContent)), /edited pair.*Revert returns to the repository/);

    // A pair too long for a link says so.
    await q.$eval('#fragment', (e) => {
        let noise = '';
        for (let i = 0; i < 3000; ++i) {
            noise += `// ${Math.random().toString(36).slice(2)}\n`;
        }
        e.value = noise + e.value;
    });
    await q.click('#share');
    await q.waitForFunction(() => /too long/.test(document.getElementById('share-status').textContent));
    await q.close();
});

// A second link in the same tab, and Back and Forward between them, build
// their pairs as a fresh load would.
test('the address is followed: a new #pair=, Back and Forward build their pairs', async () => {
    const repository = {
        vertex: await readFile(path.join(repo, 'data/myShaderVert.glsl'), 'utf8'),
        fragment: await readFile(path.join(repo, 'data/myShaderFrag2.glsl'), 'utf8'),
    };
    const withShift = (value) => ({
        ...repository,
        fragment: repository.fragment.replace(/^const float maxShift = 2\.8;/m, `const float maxShift = ${value};`),
    });
    const a = withShift('1.4');
    const b = withShift('5.6');
    const [hashA, hashB] = [await encodePair(a, repository), await encodePair(b, repository)];
    const { page: p, state } = await open(chromium.browser, page('?still=150,430,280' + hashA));
    assert.equal(state, 'ready');
    const sources = () =>
        p.evaluate(() => ({ vertex: document.getElementById('vertex').value, fragment: document.getElementById('fragment').value }));
    assert.deepEqual(await sources(), a);
    const frameA = await grab(p);

    const go = async (move) => {
        const from = await reported(p);
        await p.evaluate(move);
        await nextBuild(p, from);
    };
    await go(`location.hash = ${JSON.stringify(hashB)}`);
    assert.deepEqual(await sources(), b, 'the pasted link pair');
    const frameB = await grab(p);
    assert.ok(rms(frameB, frameA) > 0);
    await go('history.back()');
    assert.deepEqual(await sources(), a, 'Back: the first link pair');
    assert.equal(rms(await grab(p), frameA), 0);
    await go('history.forward()');
    assert.deepEqual(await sources(), b, 'Forward: the second');
    assert.equal(rms(await grab(p), frameB), 0);
    await go('location.hash = ""');
    assert.deepEqual(await sources(), repository, "no #pair=: the repository's pair");
    assert.equal(await p.$eval('#edited', (e) => e.hidden), true);
    await p.close();
});

// A link records a checksum of the repository's file its diff was made
// against. A link made against another version of a file (here: the
// repository's with one comment line changed) must not be spliced into the
// version served: the page says so and stays with the repository's pair.
test('a link made against another version of a source is refused: the repository pair stays, nothing is built from it', async () => {
    const repository = {
        vertex: await readFile(path.join(repo, 'data/myShaderVert.glsl'), 'utf8'),
        fragment: await readFile(path.join(repo, 'data/myShaderFrag2.glsl'), 'utf8'),
    };
    const query = '?still=150,430,280';
    const { page: plain } = await open(chromium.browser, page(query));
    const repositoryFrame = await grab(plain);
    const repositoryBuilds = (await reported(plain)).builds;
    await plain.close();
    const edits = [
        ['fragment', 'myShaderFrag2.glsl', /^const float maxShift = 2\.8;/m, 'const float maxShift = 5.6;'],
        ['vertex', 'myShaderVert.glsl', /^const float swellEnd = 40\.0;/m, 'const float swellEnd = 90.0;'],
    ];
    for (const [stage, file, constant, changed] of edits) {
        const other = { ...repository, [stage]: repository[stage].replace(/^\/\/.*$/m, '// another version of this file') };
        assert.notEqual(other[stage], repository[stage]);
        const edited = { ...other, [stage]: other[stage].replace(constant, changed) };
        assert.notEqual(edited[stage], other[stage]);
        const hash = await encodePair(edited, other);
        // The link carries a diff (not the whole text), so only the checksum can tell.
        const record = JSON.parse(
            new TextDecoder().decode(
                await new Response(
                    new Blob([Buffer.from(hash.slice('#pair='.length), 'base64url')])
                        .stream()
                        .pipeThrough(new DecompressionStream('deflate-raw')),
                ).arrayBuffer(),
            ),
        );
        assert.equal(typeof record[stage === 'vertex' ? 'v' : 'f'], 'object', `${stage}: the link holds a diff`);

        const { page: p, state } = await open(chromium.browser, page(query + hash));
        assert.equal(state, 'ready', stage);
        const notice = await p.$eval('#edited', (e) => (e.hidden ? '' : e.textContent));
        assert.match(
            notice,
            new RegExp(
                `could not be used \\(the link changes a version of ${file.replace('.', '\\.')} other than the one served here\\); showing the repository's`,
            ),
            stage,
        );
        assert.deepEqual(
            await p.evaluate(() => ({
                vertex: document.getElementById('vertex').value,
                fragment: document.getElementById('fragment').value,
            })),
            repository,
            `${stage}: the editors hold the repository's pair`,
        );
        assert.equal((await reported(p)).builds, repositoryBuilds, `${stage}: no build beyond the repository's pair`);
        assert.equal(rms(await grab(p), repositoryFrame), 0, `${stage}: the repository's frame`);
        await p.close();
    }
});

test('a knob turned by keys draws each press through the stand-in, as a drag does, and builds once the keys rest', async () => {
    const { page: p } = await open(chromium.browser, page('?still=150,430,280'));
    const slider = '#knobs input[data-name="focus"]';
    const from = await reported(p);
    await p.focus(slider);
    for (let i = 0; i < 5; ++i) {
        const values = await reported(p);
        await p.keyboard.press('ArrowRight');
        // Each press drawn (through the stand-in) before the next.
        await p.waitForFunction(
            (n, b) => Number(document.documentElement.dataset.knobValues) > n || Number(document.documentElement.dataset.builds) > b,
            { timeout: 60000 },
            values.knobValues,
            values.builds,
        );
    }
    const pressed = await reported(p);
    assert.equal(pressed.builds, from.builds, 'no build while the keys move (the stand-in is built once, not counted)');
    await nextBuild(p, pressed);
    await p.waitForFunction(() => document.documentElement.dataset.drag === 'idle', { timeout: 60000 });
    const rested = await reported(p);
    assert.equal(rested.builds, from.builds + 1, 'five presses, one build');
    assert.ok(rested.knobValues - from.knobValues >= 5, `each press drawn: ${rested.knobValues - from.knobValues}`);
    const value = Number(await p.$eval(slider, (e) => e.value));
    assert.match(await p.$eval('#fragment', (e) => e.value), new RegExp(`const float focus = ${String(value).replace('.', '\\.')}`));
    await p.close();
});
