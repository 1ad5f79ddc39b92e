// The pixel inspector: every value of the pair at one pixel, drawn by the
// pair on the GPU into a float target. Checked against what the values are
// by construction: the uniforms of a ?still= state, a small pair whose
// values are plain expressions of gl_FragCoord, and the repository's pair
// ahead of, on and behind the front, where toPixel, dist and s have closed
// forms; the colour against the canvas; a value's plot over a ripple and its
// map over the frame; a knob's turn followed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
    browserSuite,
    canvasPoint,
    altClick,
    edit,
    grab,
    newPage,
    nextBuild,
    open,
    pixel,
    reported,
    rms,
    turnKnob,
    waitForState,
} from '../../testkit/browser.js';
import { idleState, phaseOf, rippleStep, startRipple } from '../../web/program/program.js';

const chromium = browserSuite();
const f32 = Math.fround;

// Alt-clicks window pixel (x, y) and returns what the inspector shows.
async function inspectAt(p, x, y, { alt = true } = {}) {
    const from = await reported(p);
    if (alt) {
        await altClick(p, x, y);
    } else {
        const at = await canvasPoint(p, x, y);
        await p.mouse.click(at.x, at.y);
    }
    await p.waitForFunction((n) => Number(document.documentElement.dataset.inspections) > n, { timeout: 60000 }, from.inspections);
    return shown(p);
}

const shown = (p) =>
    p.evaluate(() => {
        const panel = document.getElementById('inspector');
        const rows = Object.fromEntries(
            [...panel.querySelectorAll('[data-var]')].map((r) => [
                r.dataset.var,
                { type: r.dataset.type, value: r.dataset.value.split(',') },
            ]),
        );
        return { x: Number(panel.dataset.x), y: Number(panel.dataset.y), rgba: panel.dataset.rgba, rows, order: Object.keys(rows) };
    });

// The float32 numbers a row holds (written so that they read back as themselves).
const numbers = (row) => row.value.map((v) => f32(Number(v)));

test('the uniforms and varyings at a ?still= state, exactly, and the colour as the canvas has it', async () => {
    const { page: p } = await open(chromium.browser, chromium.url('?still=150,400,300'));
    const got = await inspectAt(p, 420, 300);
    assert.deepEqual([got.x, got.y], [420, 300]);
    assert.deepEqual(numbers(got.rows.radius), [150]);
    assert.deepEqual(numbers(got.rows.dt), [phaseOf(150)]);
    assert.deepEqual(numbers(got.rows.dim), [800, 600]);
    // The vertex stage aims at the middle of the pointer's pixel, y from the bottom.
    assert.deepEqual(numbers(got.rows.centre), [400.5, 299.5]);
    assert.deepEqual(got.rows.tex.value, ['unit 0']);
    assert.equal(got.rgba, pixel(await grab(p), 420, 300).join(','));
    // Uniforms and varyings first, then main's variables, in source order.
    assert.deepEqual(got.order.slice(0, 7), ['tex', 'radius', 'dt', 'dim', 'strength', 'centre', 'uv']);
    // Beside their lines in the editor.
    const notes = await p.$eval('#fragment', (e) => JSON.parse(e.dataset.notes));
    const source = await p.$eval('#fragment', (e) => e.value.split('\n'));
    const dist = notes.find((n) => n.text.startsWith('dist = '));
    assert.match(source[dist.line - 1], /float dist = /);
    await p.close();
});

test("a pair of plain expressions: a float, a vec2 and a bool of gl_FragCoord, and an int loop's last run", async () => {
    const { page: p } = await open(chromium.browser, chromium.url('?still=idle'));
    const fragment = `#version 120
uniform sampler2D tex;
void main() {
    float half_x = gl_FragCoord.x * 0.5;
    vec2 at = gl_FragCoord.xy + vec2(0.25, -0.25);
    bool right = gl_FragCoord.x > 100.0;
    bvec2 sides = bvec2(gl_FragCoord.x > 100.0, gl_FragCoord.y > 100.0);
    float odd = 0.7050145 + half_x * 0.0;
    float sum = 0.0;
    for (int i = 0; i < 4; ++i) {
        sum += float(i);
    }
    gl_FragColor = texture2D(tex, gl_TexCoord[0].st) + vec4(half_x * 0.0) + vec4(odd * 0.0) + vec4(float(sides.x) * 0.0);
}
`;
    const from = await reported(p);
    await edit(p, 'fragment', fragment);
    await nextBuild(p, from);
    for (const [x, y] of [
        [37, 50],
        [650, 411],
    ]) {
        const got = await inspectAt(p, x, y);
        const fx = x + 0.5;
        const fy = 600 - 1 - y + 0.5;
        assert.deepEqual(numbers(got.rows.half_x), [f32(fx * 0.5)]);
        assert.deepEqual(numbers(got.rows.at), [f32(fx + 0.25), f32(fy - 0.25)]);
        assert.deepEqual(got.rows.right.value, [String(fx > 100)]);
        assert.deepEqual(got.rows.sides.value, [String(fx > 100), String(fy > 100)], 'a bvec as true and false');
        // The shortest decimal that reads back as the float32 (not a double's 0.70501446723938).
        assert.deepEqual(got.rows.odd.value, ['0.7050145']);
        assert.deepEqual(numbers(got.rows.sum), [6]);
        assert.deepEqual(numbers(got.rows.i), [3], 'the index after the last run');
    }
    const loopNote = await p.$eval('[data-var="sum"]', (e) => e.textContent);
    assert.match(loopNote, /after the last run of its loop/);
    await p.close();
});

test("the repository's pair ahead of, on and behind the front: toPixel, dist and s, then a plot and a map", async () => {
    const { page: p } = await open(chromium.browser, chromium.url('?still=150,400,300'));
    // The centre is (400.5, 299.5) from the bottom left; pixel (x, 300) from
    // the top left has its centre at (x + 0.5, 299.5).
    for (const [x, where] of [
        [600, 'ahead'],
        [550, 'on the front'],
        [500, 'behind'],
    ]) {
        const got = await inspectAt(p, x, 300);
        const dx = x - 400;
        assert.deepEqual(numbers(got.rows.toPixel), [dx, 0], where);
        const dist = numbers(got.rows.dist)[0];
        assert.ok(Math.abs(dist - dx) <= dx * 2 ** -22, `${where}: dist ${dist}, not ${dx}`);
        assert.ok(Math.abs(numbers(got.rows.s)[0] - (dist - 150)) <= 1e-4, `${where}: s ${got.rows.s.value}`);
        assert.equal(Math.sign(Math.round(numbers(got.rows.s)[0])), Math.sign(dx - 150), where);
    }
    // s over the ripple at this pixel (500, 300): dist less each tick's radius.
    const from = await reported(p);
    await p.focus('[data-var="s"]');
    await p.keyboard.press('Enter');
    await p.waitForFunction(() => document.getElementById('inspector-plot').dataset.samples, { timeout: 60000 });
    const samples = await p.$eval('#inspector-plot', (e) => JSON.parse(e.dataset.samples));
    assert.equal(samples.length, 124);
    const ripple = idleState();
    startRipple(ripple);
    samples.forEach(({ tick, value }, k) => {
        assert.equal(tick, k);
        if (k > 0) {
            rippleStep(ripple);
        }
        assert.ok(Math.abs(value - (100 - ripple.radius)) <= 1e-3, `tick ${k}: s ${value}, radius ${ripple.radius}`);
    });
    // dist over the frame: from 0 at the centre to 500 at the far corners.
    await p.click('[data-var="dist"]');
    await p.waitForFunction(() => document.getElementById('inspector-map').dataset.range?.startsWith('0,'), { timeout: 60000 });
    const [min, max] = (await p.$eval('#inspector-map', (e) => e.dataset.range)).split(',').map(Number);
    assert.equal(min, 0);
    assert.ok(Math.abs(max - 500) <= 1e-3, `max ${max}`);
    assert.equal((await reported(p)).inspections, from.inspections, 'choosing a row inspects no other pixel');
    await p.close();
});

test('the inspected pixel follows a knob, and the toggle inspects with a plain click without starting a ripple', async () => {
    const { page: p } = await open(chromium.browser, chromium.url('?still=150,400,300'));
    await p.click('#inspect');
    assert.equal(await p.$eval('#inspect', (e) => e.getAttribute('aria-pressed')), 'true');
    const before = await reported(p);
    const got = await inspectAt(p, 500, 300, { alt: false });
    assert.ok(Math.abs(Number(got.rows.k.value[0]) - 6.2831853 / 40) <= 1e-7, `k ${got.rows.k.value}`);
    assert.equal((await reported(p)).rippleTick, before.rippleTick, 'no ripple started');
    const count = (await reported(p)).inspections;
    await turnKnob(p, 'wavelength', 80);
    await p.waitForFunction((n) => Number(document.documentElement.dataset.inspections) > n, { timeout: 60000 }, count);
    const after = await shown(p);
    assert.deepEqual([after.x, after.y], [500, 300]);
    const k = Number(after.rows.k.value[0]);
    assert.ok(Math.abs(k - 6.2831853 / 80) <= 1e-7, `k ${k} after the turn`);
    await p.click('#inspect');
    assert.equal(await p.$eval('#inspector', (e) => e.hidden), true);
    assert.deepEqual(await p.$eval('#fragment', (e) => JSON.parse(e.dataset.notes)), [], 'the notes go with it');
    await p.close();
});

test('without a float target the values are packed into bytes, and are the same float32 numbers', async () => {
    const values = async (hideFloat) => {
        const p = await newPage(chromium.browser);
        await p.setViewport({ width: 1400, height: 1000 });
        if (hideFloat) {
            await p.evaluateOnNewDocument(() => {
                const own = WebGLRenderingContext.prototype.getExtension;
                WebGLRenderingContext.prototype.getExtension = function (name) {
                    return name === 'OES_texture_float' ? null : own.call(this, name);
                };
            });
        }
        await p.goto(chromium.url('?still=150,400,300'));
        await waitForState(p);
        const got = await inspectAt(p, 530, 280);
        const note = await p.$eval('#inspector-note', (e) => e.textContent);
        await p.close();
        return { rows: got.rows, note };
    };
    const float = await values(false);
    const bytes = await values(true);
    assert.match(float.note, /float target/);
    assert.match(bytes.note, /packed into bytes/);
    assert.deepEqual(bytes.rows, float.rows);
    assert.ok(Object.keys(bytes.rows).length > 40);
});

test('inspecting reads the frame on the screen: the pointer does not move the ripple, and the keys inspect', async () => {
    const { page: p } = await open(chromium.browser, chromium.url());
    await p.click('#play'); // paused: the click below plays its ripple from tick 0
    const start = await canvasPoint(p, 400, 300);
    await p.mouse.move(start.x, start.y);
    await p.mouse.click(start.x, start.y);
    await p.waitForFunction(() => Number(document.documentElement.dataset.rippleTick) > 0, { polling: 'raf' });
    await p.$eval('#tick', (e) => {
        e.value = '32';
        e.dispatchEvent(new Event('input'));
    });
    await p.click('#inspect');
    const before = await grab(p);
    // To the ring and a click there: the ripple stays where it was started.
    const got = await inspectAt(p, 550, 300, { alt: false });
    assert.deepEqual(numbers(got.rows.centre), [400.5, 299.5]);
    assert.ok(Math.abs(numbers(got.rows.dist)[0] - 150) <= 1e-3, `dist ${got.rows.dist.value}`);
    assert.equal(rms(await grab(p), before), 0, 'the picture does not change');
    await p.click('[data-var="push"]');
    await p.waitForFunction(() => document.getElementById('inspector-plot').dataset.samples, { timeout: 60000 });
    const pushes = (await p.$eval('#inspector-plot', (e) => JSON.parse(e.dataset.samples))).map((s) => s.value);
    assert.ok(Math.max(...pushes) > Math.min(...pushes), 'the push at the pixel changes over the ripple');
    // The keys: Enter inspects the centre, the arrows move by one, with Shift by ten.
    await p.focus('#frame');
    const keyed = [];
    for (const [key, shift] of [
        ['Enter', false],
        ['ArrowRight', false],
        ['ArrowDown', true],
        ['ArrowLeft', true],
    ]) {
        const from = await reported(p);
        if (shift) {
            await p.keyboard.down('Shift');
        }
        await p.keyboard.press(key);
        if (shift) {
            await p.keyboard.up('Shift');
        }
        await p.waitForFunction((n) => Number(document.documentElement.dataset.inspections) > n, { timeout: 60000 }, from.inspections);
        const { x, y } = await shown(p);
        keyed.push([x, y]);
    }
    assert.deepEqual(keyed, [
        [400, 300],
        [401, 300],
        [401, 310],
        [391, 310],
    ]);
    assert.equal((await reported(p)).rippleTick, 32, 'no key started a ripple or stepped the timeline');
    await p.close();
});

test('inspected by mouse as seen: while paused the frame holds under a moving pointer, the pixel is marked with its values beside it, and the table is one Tab stop', async () => {
    const { page: p } = await open(chromium.browser, chromium.url());
    // A ripple from the centre, paused at tick 26 by stepping there.
    const centre = await canvasPoint(p, 400, 300);
    await p.mouse.click(centre.x, centre.y);
    await p.click('#play');
    const from = await reported(p);
    await p.evaluate(() => {
        const tick = document.getElementById('tick');
        tick.value = '26';
        tick.dispatchEvent(new Event('input'));
    });
    await p.waitForFunction((n) => Number(document.documentElement.dataset.frames) > n, { timeout: 60000 }, from.frames);
    const paused = await grab(p);
    // On to the ring, 130 pixels out: the frame does not follow the pointer.
    for (const x of [440, 480, 530]) {
        const at = await canvasPoint(p, x, 300);
        await p.mouse.move(at.x, at.y);
    }
    assert.equal(rms(await grab(p), paused), 0, 'the paused frame held still');
    const seen = await inspectAt(p, 530, 300);
    assert.deepEqual([seen.x, seen.y], [530, 300]);
    assert.equal(seen.rgba, pixel(paused, 530, 300).join(','), 'the colour of the frame as it was seen');
    const marker = await p.evaluate(() => {
        const m = document.getElementById('inspect-marker');
        const frame = document.getElementById('frame').getBoundingClientRect();
        const box = m.getBoundingClientRect();
        return {
            hidden: m.hidden,
            x: ((box.left + box.width / 2 - frame.left) / frame.width) * 800,
            y: ((box.top + box.height / 2 - frame.top) / frame.height) * 600,
            readout: document.getElementById('inspect-readout').textContent,
        };
    });
    assert.equal(marker.hidden, false);
    assert.ok(Math.abs(marker.x - 530.5) < 3 && Math.abs(marker.y - 300.5) < 3, `the marker at the pixel: ${JSON.stringify(marker)}`);
    assert.match(marker.readout, /^\(530, 300\) colour \d+, \d+, \d+, \d+\n.+ = /);
    // One Tab stop for the table; the arrows move between its rows.
    const stops = await p.$$eval('#inspector-table, #inspector-values tr', (l) => l.filter((e) => e.tabIndex >= 0).length);
    assert.equal(stops, 1);
    await p.focus('#inspector-table');
    await p.keyboard.press('ArrowDown');
    await p.keyboard.press('ArrowDown');
    const focused = await p.evaluate(() => [...document.querySelectorAll('#inspector-values tbody tr')].indexOf(document.activeElement));
    assert.equal(focused, 1, 'the second row has the focus');
    await p.close();
});
