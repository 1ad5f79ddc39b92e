// The page in a real browser: the repository's pair builds in WebGL, frozen
// frames match the native reference pictures, the probe pair reads the
// program's uniforms and conventions, clicks start ripples as the program's
// buttons do, and a broken edit keeps the last frame until Revert.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, writeFile, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { PNG } from 'pngjs';
import { phaseOf } from '../../web/program/program.js';
import path from 'node:path';
import {
    browserSuite,
    changedPixels,
    open,
    grab,
    loadPng,
    rms,
    pixel,
    edit,
    editAll,
    canvasPoint,
    repo,
    reported,
    pauseAfterTicks,
    pauseWhen,
    afterPaint,
    nextBuild,
    newPage,
    guard,
    waitForState,
} from '../../testkit/browser.js';

const chromium = browserSuite();
const page = chromium.url;

test('the repository pair builds in WebGL with no console errors', async () => {
    const { page: p, errors, state } = await open(chromium.browser, page());
    const renderer = await p.evaluate(() => {
        const gl = document.createElement('canvas').getContext('webgl');
        const info = gl.getExtension('WEBGL_debug_renderer_info');
        return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
    });
    console.log(`renderer: ${renderer}`);
    assert.equal(state, 'ready', await p.$eval('#log', (e) => e.textContent));
    assert.deepEqual(errors, []);
    assert.equal(await p.$eval('#log', (e) => e.textContent), '');
    await p.close();
});

// The native reference pictures, centred at (430, 280), made on llvmpipe.
// Chromium's ANGLE on SwiftShader shares nothing with Mesa, yet the pair does
// all its own maths (its own sine and cosine, its own filtering), so the
// frames come out the same: measured below 0.0005 for every state (0.010 to
// 0.019 for an earlier pair that called the driver's sin and cos). One tick of
// the ripple moves the frame by 3.5 to 10, so this bound still tells a frame
// from its neighbours by a wide margin.
const referenceTolerance = 0.25;
const references = [
    ['idle', 'idle'],
    ['small-ring', '25,430,280'],
    ['mid-ring', '150,430,280'],
    ['near-peak', '260,430,280'],
    ['shrinking', '80,430,280'],
];
for (const [name, still] of references) {
    test(`frozen frame ${still} matches tests/reference/${name}.png`, async () => {
        const { page: p, state, errors } = await open(chromium.browser, page(`?still=${still}`));
        assert.equal(state, 'ready');
        assert.deepEqual(errors, []);
        const got = await grab(p);
        const want = await loadPng(path.join(repo, 'tests/reference', `${name}.png`));
        const difference = rms(got, want);
        console.log(`${name}: rms ${difference.toFixed(4)}`);
        assert.ok(difference <= referenceTolerance, `${name}: rms ${difference}`);
        // The readout says what is frozen, not a tick of a timeline.
        const readout = await p.$eval('#readout', (e) => e.value);
        const warp = still === 'idle' ? 'off' : 'on';
        assert.match(readout, new RegExp(`^still frame · radius ${still === 'idle' ? 0 : still.split(',')[0]} .* warp ${warp} `), readout);
        await p.close();
    });
}

test('the probe pair receives the program values and conventions', async () => {
    const { page: p } = await open(chromium.browser, page('?still=150,430,280'));
    const fixtures = path.join(repo, 'tests/fixtures');
    const from = await reported(p);
    await editAll(p, {
        vertex: await readFile(path.join(fixtures, 'probeVert.glsl'), 'utf8'),
        fragment: await readFile(path.join(fixtures, 'probeFrag.glsl'), 'utf8'),
    });
    await nextBuild(p, from);
    assert.match(await p.$eval('#adapted-fragment', (e) => e.textContent), /Probe fragment stage/);
    assert.match(await p.$eval('#status', (e) => e.textContent), /^built/);
    const image = await grab(p);
    // Cells 100 pixels wide at window row 450: value + 4096 = red * 256 + green.
    const decode = (cell) => {
        const [r, g] = pixel(image, cell * 100 + 50, 450);
        return r * 256 + g - 4096;
    };
    assert.equal(decode(0), 430, 'mouse.x');
    assert.equal(decode(1), 320, 'mouse.y = 600 - y');
    assert.deepEqual([decode(2), decode(3)], [800, 600], 'dim');
    assert.equal(decode(4), 600, 'radius * 4');
    assert.equal(decode(5), Math.round(phaseOf(150) * 1000), 'dt');
    assert.equal(pixel(image, 50, 450)[2], 255, 'warp on');
    // Alpha 0.5 over the blue clear, and a fully clear cell.
    const half = pixel(image, 650, 450);
    assert.ok(Math.abs(half[0] - 51) <= 1 && Math.abs(half[1] - 102) <= 1 && Math.abs(half[2] - 128) <= 1, `${half}`);
    assert.deepEqual(pixel(image, 750, 450), [0, 0, 255, 255]);
    // The picture at its own texture coordinates, upright: the top-left texel.
    const idle = await loadPng(path.join(repo, 'tests/reference/idle.png'));
    assert.deepEqual(pixel(image, 5, 5), pixel(idle, 5, 5));
    assert.deepEqual(pixel(image, 790, 290), pixel(idle, 790, 290));
    await p.close();
});

for (const [button, starts] of [
    ['left', true],
    ['middle', true],
    ['forward', true],
    ['right', false],
    ['back', false],
]) {
    test(`the ${button} button ${starts ? 'starts' : 'does not start'} a ripple`, async () => {
        const { page: p } = await open(chromium.browser, page());
        const idle = await grab(p);
        const at = await canvasPoint(p, 300, 250);
        await p.mouse.move(at.x, at.y);
        await p.mouse.click(at.x, at.y, { button });
        if (starts) {
            // Paused at the first paint 30 ticks or more into the ripple that
            // the click started, counted by the ripple itself: on a busy
            // machine the clock may have run 30 ticks before the click was
            // handled.
            await pauseWhen(p, 'rippleTick', 30, 123);
        } else {
            await pauseAfterTicks(p, await reported(p), 30);
        }
        const ring = changedPixels(await grab(p), idle);
        if (starts) {
            assert.ok(ring.count > 1000, `changed pixels: ${ring.count}`);
            assert.ok(Math.hypot(ring.x - 300, ring.y - 250) < 12, `centre (${ring.x}, ${ring.y})`);
        } else {
            assert.equal(ring.count, 0);
        }
        assert.equal(new URL(p.url()).pathname, '/web/index.html', 'no history navigation');
        await p.close();
    });
}

test('a ripple is under way after 90 ticks and over after 123', async () => {
    const { page: p } = await open(chromium.browser, page());
    const idle = await grab(p);
    const at = await canvasPoint(p, 430, 280);
    await p.mouse.move(at.x, at.y);
    await p.mouse.click(at.x, at.y);
    // The page's ticks since the click, however slowly the machine runs them:
    // the timeline is paused at the first paint at tick 90 or later (a paint
    // runs at most 15 ticks), then played on to its end.
    await p.waitForFunction(() => Number(document.documentElement.dataset.rippleTick) < 90, { polling: 'raf', timeout: 60000 });
    await p.waitForFunction(
        () => {
            if (Number(document.documentElement.dataset.rippleTick) < 90) {
                return false;
            }
            document.getElementById('play').click();
            return true;
        },
        { polling: 'raf', timeout: 60000 },
    );
    await afterPaint(p);
    const late = await reported(p);
    assert.ok(late.rippleTick >= 90 && late.rippleTick < 123, `tick ${late.rippleTick}`);
    assert.ok(changedPixels(await grab(p), idle).count > 0, `still rippling at tick ${late.rippleTick}`);
    await p.click('#play');
    await p.waitForFunction(() => Number(document.documentElement.dataset.rippleTick) >= 123, { polling: 'raf', timeout: 60000 });
    await afterPaint(p);
    assert.equal(changedPixels(await grab(p), idle).count, 0, 'idle again at tick 123');
    await p.close();
});

// The frame of tick 122 (radius 0, warp on) and the idle one look alike with
// the repository's pair; the probe pair shows warp in its cells' blue, so
// this fails if the tick that switches the ripple off makes no new frame.
test('the tick that switches the ripple off makes its frame', async () => {
    const { page: p } = await open(chromium.browser, page());
    const fixtures = path.join(repo, 'tests/fixtures');
    const from = await reported(p);
    await editAll(p, {
        vertex: await readFile(path.join(fixtures, 'probeVert.glsl'), 'utf8'),
        fragment: await readFile(path.join(fixtures, 'probeFrag.glsl'), 'utf8'),
    });
    await nextBuild(p, from);
    const at = await canvasPoint(p, 300, 250);
    await p.mouse.move(at.x, at.y);
    await p.mouse.click(at.x, at.y);
    await p.waitForFunction(() => Number(document.documentElement.dataset.rippleTick) < 123, { polling: 'raf', timeout: 60000 });
    await p.waitForFunction(() => Number(document.documentElement.dataset.rippleTick) >= 123, { polling: 'raf', timeout: 60000 });
    await afterPaint(p);
    const image = await grab(p);
    const [r, g, b] = pixel(image, 450, 450); // cell 4: radius * 4
    assert.equal(r * 256 + g - 4096, 0, 'radius 0');
    assert.equal(b, 0, 'warp off in the frame after the last tick');
    assert.equal(pixel(image, 50, 450)[2], 0, 'warp off');
    await p.close();
});

test('a broken edit shows the log in the user lines and keeps the last frame; Revert restores', async () => {
    const { page: p } = await open(chromium.browser, page('?still=150,430,280'));
    const before = await grab(p);
    const source = await p.$eval('#fragment', (e) => e.value);
    const lines = source.split('\n');
    lines[4] = 'this is not GLSL;';
    const from = await reported(p);
    await edit(p, 'fragment', lines.join('\n'));
    await nextBuild(p, from);
    const log = await p.$eval('#log', (e) => e.textContent);
    assert.match(log, /\b0:5\b/, log);
    assert.equal(rms(await grab(p), before), 0, 'the last pair that built stays');
    assert.equal(await p.evaluate(() => document.documentElement.dataset.state), 'ready');
    // The failing line carries the compiler's message as a diagnostic (a
    // mark in the gutter, an underline on the line), and its log line leads
    // to it.
    const diagnostics = await p.$eval('#fragment', (e) => JSON.parse(e.dataset.diagnostics));
    assert.deepEqual(
        diagnostics.map((d) => d.line),
        [5],
    );
    assert.ok(diagnostics[0].message.length > 0 && log.includes(diagnostics[0].message), JSON.stringify(diagnostics));
    // On the token it names ("this", a reserved word), not the whole line.
    const [{ from: tokenFrom, to: tokenTo }] = diagnostics;
    const token = lines.join('\n').slice(tokenFrom, tokenTo);
    assert.ok(lines[4].includes(token) && token.length < lines[4].length && diagnostics[0].message.includes(token), token);
    const drawn = await p.$eval('#fragment', (e) => {
        const lines = [...e.querySelectorAll('.cm-line')];
        return {
            underlined: lines.findIndex((line) => line.querySelector('.cm-lintRange-error')) + 1,
            marks: e.querySelectorAll('.cm-lint-marker-error').length,
            text: [...e.querySelectorAll('.cm-lintRange-error')].map((r) => r.textContent).join(''),
        };
    });
    assert.deepEqual(drawn, { underlined: 5, marks: 1, text: token });
    await p.click('#log button');
    const selected = await p.$eval('#fragment', (e) => [
        e.contains(document.activeElement),
        e.value.slice(e.selectionStart, e.selectionEnd),
    ]);
    assert.deepEqual(selected, [true, 'this is not GLSL;']);

    await p.click('#revert');
    await p.waitForFunction(() => document.getElementById('log').textContent === '');
    assert.equal(await p.$eval('#fragment', (e) => e.value), source);
    assert.equal(await p.$eval('#fragment', (e) => e.querySelectorAll('.cm-lint-marker-error').length), 0, 'the mark goes with the fault');
    await afterPaint(p);
    assert.equal(rms(await grab(p), before), 0);
    await p.close();
});

test('a chosen picture is stretched over the frame, its alpha over the blue clear', async () => {
    // 200 x 150, half transparent: the program loads pictures premultiplied
    // and replaces myImage's pixels, alpha included, so the blue shows through.
    const png = new PNG({ width: 200, height: 150 });
    for (let i = 0; i < png.data.length; i += 4) {
        png.data.set([200, 100, 50, 128], i);
    }
    const file = path.join(await mkdtemp(path.join(tmpdir(), 'shaderdemo-picture-')), 'half.png');
    await writeFile(file, PNG.sync.write(png));
    const { page: p } = await open(chromium.browser, page('?still=idle'));
    const input = await p.$('#picture');
    await input.uploadFile(file);
    await p.waitForFunction(() => document.getElementById('picture-status').textContent === 'picture: half.png');
    await afterPaint(p);
    const image = await grab(p);
    for (const [x, y] of [
        [5, 5],
        [400, 300],
        [790, 590],
    ]) {
        const [r, g, b] = pixel(image, x, y);
        const want = [100, 50, 25 + 127];
        assert.ok(
            [r, g, b].every((c, i) => Math.abs(c - want[i]) <= 2),
            `(${x}, ${y}) is ${[r, g, b]}`,
        );
    }
    await p.close();
    await rm(path.dirname(file), { recursive: true, force: true });
});

test('a pair that does not build from the start says "error"', async () => {
    // The page fetches the repository's files, so a failing pair is made by
    // intercepting the request for the fragment source.
    const q = await newPage(chromium.browser);
    await q.setRequestInterception(true);
    q.on('request', (request) =>
        request.url().endsWith('myShaderFrag2.glsl')
            ? request.respond({ status: 200, contentType: 'text/plain', body: 'void main() { oops }' })
            : request.continue(),
    );
    await q.goto(page('?still=idle'));
    await q.waitForFunction(() => document.documentElement.dataset.state !== undefined, { timeout: guard.wait });
    assert.equal(await q.evaluate(() => document.documentElement.dataset.state), 'error');
    assert.match(await q.$eval('#log', (e) => e.textContent), /fragment shader/);
    await q.close();
});

test('edits come back after a reload at the same address, with a way back, and leaving with them asks first', async () => {
    const { page: p } = await open(chromium.browser, page());
    const source = await p.$eval('#fragment', (e) => e.value);
    const edited = source.replace('const float highlight = 0.5;', 'const float highlight = 0.25;');
    assert.notEqual(edited, source);
    let from = await reported(p);
    await edit(p, 'fragment', edited);
    await nextBuild(p, from);
    // Leaving asks first (the edits are neither saved nor linked): a reload is let go.
    const asked = [];
    const letGo = async (dialog) => {
        asked.push(dialog.type());
        await dialog.accept();
    };
    p.on('dialog', letGo);
    await p.reload();
    await waitForState(p);
    assert.equal(await p.$eval('#fragment', (e) => e.value), edited, 'the draft is back');
    assert.deepEqual(asked, ['beforeunload']);
    assert.match(await p.$eval('#edited', (e) => e.textContent), /^Your edits of .* are back: this tab kept them\. Revert returns/);
    // Back to the repository's pair: nothing to keep, and a reload shows it.
    from = await reported(p);
    await p.click('#revert');
    await nextBuild(p, from);
    await p.reload();
    await waitForState(p);
    assert.equal(await p.$eval('#fragment', (e) => e.value), source);
    assert.deepEqual(asked, ['beforeunload'], 'the repository pair is kept: no question');
    // Typed by hand and neither saved nor linked: closing the tab asks too.
    await p.click('#fragment .cm-content');
    await p.keyboard.type('// a note\n');
    const closing = new Promise((resolve) => p.once('dialog', (dialog) => resolve(dialog.type())));
    await p.close({ runBeforeUnload: true });
    assert.equal(await closing, 'beforeunload');
});
