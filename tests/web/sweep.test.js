// The sweep sheet in the page: each cell is the frame that setting its
// knobs by hand gives at its tick, scaled down; its score is the
// comparison's RMS for that frame, and the sheet sorts by it and saves as
// a PNG; a click sets the knobs in one undo step
// and Shift-click compares the cell with the pair in the split; Cancel
// stops the sheet where it is; a sheet whose frames would be over the frame
// budget is refused, saying why.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { PNG } from 'pngjs';
import {
    addLoopBoundKnob,
    afterPaint,
    browserSuite,
    grab,
    linkBytes,
    nextBuild,
    open,
    pausedAt,
    repo,
    reported,
    waitFor,
} from '../../testkit/browser.js';

const chromium = browserSuite();
const still40 = '?still=200,400,300'; // tick 40 of a ripple at (400, 300)
const cellW = 160;
const cellH = 120;

// Draws a sheet: axes [{ knob: 'fragment:maxShift' | 'tick', from, to,
// steps }], rows optional, at `tick` (the timeline's when ''); waits for its
// end and returns the phase.
async function drawSheet(p, [x, y], { until = ['done', 'refused', 'cancelled'], tick = '' } = {}) {
    await p.$eval('#sweep', (e) => (e.open = true));
    await waitFor(p, (v) => [...document.getElementById('sweep-x').options].some((o) => o.value === v), { polling: 'raf' }, x.knob);
    for (const [which, axis] of [
        ['x', x],
        ['y', y],
    ]) {
        await p.select(`#sweep-${which}`, axis ? axis.knob : '');
        if (axis) {
            for (const key of ['from', 'to', 'steps']) {
                await p.$eval(`#sweep-${which}-${key}`, (e, v) => (e.value = String(v)), axis[key]);
            }
        }
    }
    await p.$eval('#sweep-tick', (e, v) => (e.value = String(v)), tick);
    await p.click('#sweep-draw');
    await waitFor(
        p,
        (phases) => phases.includes(document.getElementById('sweep').dataset.sweep),
        { polling: 'raf', timeout: 120000 },
        until,
    );
    return p.$eval('#sweep', (e) => e.dataset.sweep);
}

// A cell as the page shows it: its data and its picture off the sheet.
const cellOf = (p, index) =>
    p.evaluate((index) => {
        const b = document.querySelector(`[data-cell="${index}"]`);
        const sheet = document.getElementById('sweep-sheet');
        const x = Math.round((parseFloat(b.style.left) / 100) * sheet.width);
        const y = Math.round((parseFloat(b.style.top) / 100) * sheet.height);
        const pixels = [...sheet.getContext('2d').getImageData(x, y, 160, 120).data];
        return { values: JSON.parse(b.dataset.values), tick: Number(b.dataset.tick), rms: Number(b.dataset.rms), pixels };
    }, index);

// The frame scaled down as a cell is: each pixel the mean of its 5 x 5 block.
function scaled(frame) {
    const out = [];
    for (let cy = 0; cy < cellH; ++cy) {
        for (let cx = 0; cx < cellW; ++cx) {
            const sum = [0, 0, 0];
            for (let dy = 0; dy < 5; ++dy) {
                for (let dx = 0; dx < 5; ++dx) {
                    const k = ((cy * 5 + dy) * frame.width + cx * 5 + dx) * 4;
                    sum.forEach((_, c) => (sum[c] += frame.data[k + c]));
                }
            }
            out.push(...sum.map((v) => Math.round(v / 25)), 255);
        }
    }
    return out;
}

const largestDifference = (a, b) => a.reduce((most, v, i) => Math.max(most, Math.abs(v - b[i])), 0);

// Turns the comparison to a view and waits for its numbers after `from`.
async function comparedRms(p, from, view) {
    await p.click(`#compare label:has(input[value="${view}"])`);
    await waitFor(
        p,
        (view, n) => document.documentElement.dataset.compare === view && Number(document.documentElement.dataset.comparisons) > n,
        { polling: 'raf', timeout: 60000 },
        view,
        from.comparisons,
    );
    return p.$eval('#compare-stats', (e) => Number(e.dataset.rms));
}

test("each cell is the frame its knobs set by hand give, scaled; its score is the comparison's, the sheet sorted by it and saved; a click is one undo step", async () => {
    // Frozen at tick 40's frame (radius 200) of a ripple at (400, 300): the
    // frame follows no pointer, which a scroll under a still mouse would move.
    const { page: p, errors } = await open(chromium.browser, chromium.url(still40));
    const phase = await drawSheet(
        p,
        [
            { knob: 'fragment:maxShift', from: 1.4, to: 4.2, steps: 2 },
            { knob: 'fragment:wavelength', from: 20, to: 60, steps: 2 },
        ],
        { tick: 40 },
    );
    assert.equal(phase, 'done', await p.$eval('#sweep-status', (e) => e.textContent));
    // Sorted by the score, the nearest first; saved as the canvas shows it.
    await p.click('#sweep-sort');
    const sorted = await p.$$eval('#sweep-cells [data-cell]', (cells) => cells.map((b) => Number(b.dataset.rms)));
    assert.deepEqual(
        sorted,
        [...sorted].sort((a, b) => a - b),
    );
    await p.click('#sweep-sort');
    await p.click('#sweep-save');
    await p.waitForSelector('#sweep-file');
    const saved = PNG.sync.read(await linkBytes(p, '#sweep-file'));
    assert.deepEqual([saved.width, saved.height], await p.$eval('#sweep-sheet', (e) => [e.width, e.height]));
    const original = await p.$eval('#fragment', (e) => e.value);
    assert.equal(original, await readFile(path.join(repo, 'data/myShaderFrag2.glsl'), 'utf8'));

    // Shift-click: the cell beside the pair (the repository's, unchanged) in
    // the split, with the cell's own score as the comparison's number.
    const first = await cellOf(p, 0);
    const before = await reported(p);
    await p.keyboard.down('Shift');
    await p.click('[data-cell="0"]');
    await p.keyboard.up('Shift');
    await waitFor(
        p,
        (n) => Number(document.documentElement.dataset.comparisons) > n,
        { polling: 'raf', timeout: 60000 },
        before.comparisons,
    );
    assert.match(await p.$eval('#side-reference', (e) => e.textContent), /^sheet cell maxShift 1\.4 · wavelength 20$/);
    assert.ok(Math.abs((await p.$eval('#compare-stats', (e) => Number(e.dataset.rms))) - first.rms) < 0.01);
    assert.equal(await p.$eval('#fragment', (e) => e.value), original, 'Shift-click changes no text');
    await p.click('#compare label:has(input[value="off"])');

    for (const index of [0, 3]) {
        const cell = await cellOf(p, index);
        const from = await reported(p);
        await p.click(`[data-cell="${index}"]`);
        await nextBuild(p, from);
        const text = await p.$eval('#fragment', (e) => e.value);
        assert.match(text, new RegExp(`const float maxShift = ${cell.values[0]};`));
        assert.match(text, new RegExp(`const float wavelength = ${cell.values[1]}(\\.0)?;`));
        const hand = scaled(await grab(p));
        const most = largestDifference(hand, cell.pixels);
        assert.ok(most <= 1, `cell ${index} (${cell.values}): a channel differs by ${most} from the frame set by hand`);
        const rms = await comparedRms(p, await reported(p), 'split');
        assert.ok(Math.abs(rms - cell.rms) < 0.01, `cell ${index}: RMS ${cell.rms} on the sheet, ${rms} compared`);
        await p.click('#compare label:has(input[value="off"])');
        // One undo step takes both knobs back.
        const set = await reported(p);
        await p.focus('#fragment');
        await p.keyboard.down('Control');
        await p.keyboard.press('z');
        await p.keyboard.up('Control');
        await nextBuild(p, set);
        assert.equal(await p.$eval('#fragment', (e) => e.value), original, `cell ${index}: one Ctrl-Z`);
    }
    assert.deepEqual(errors, []);
    await p.close();
});

test('a knob that bounds a loop has no stand-in: each value is a build, and its cell is still the frame set by hand', async () => {
    const { page: p, errors } = await open(chromium.browser, chromium.url(still40));
    await addLoopBoundKnob(p);
    assert.equal(await drawSheet(p, [{ knob: 'fragment:taps', from: 1, to: 3, steps: 3 }], { tick: 40 }), 'done');
    assert.match(await p.$eval('#sweep-status', (e) => e.textContent), /each value is a build of its own/);
    const cell = await cellOf(p, 2);
    assert.deepEqual(cell.values, [3]);
    const from = await reported(p);
    await p.click('[data-cell="2"]');
    await nextBuild(p, from);
    assert.match(await p.$eval('#fragment', (e) => e.value), /const float taps = 3\.0;/);
    const most = largestDifference(scaled(await grab(p)), cell.pixels);
    assert.ok(most <= 1, `a channel differs by ${most} from the frame set by hand`);
    assert.deepEqual(errors, []);
    await p.close();
});

// A page drawing a 9 × 9 sheet (maxShift by the ticks) at tick 30, caught while it draws.
async function drawingNineByNine() {
    const opened = await open(chromium.browser, chromium.url());
    await pausedAt(opened.page, 30);
    const axes = [
        { knob: 'fragment:maxShift', from: 0, to: 8.4, steps: 9 },
        { knob: 'tick', from: 0, to: 120, steps: 9 },
    ];
    assert.equal(await drawSheet(opened.page, axes, { until: ['drawing', 'done'] }), 'drawing');
    return opened;
}

test('Cancel stops the sheet where it is; the arrows move between cells and Enter uses one', async () => {
    const { page: p, errors } = await drawingNineByNine();
    await waitFor(p, () => document.querySelectorAll('[data-cell][data-drawn="true"]').length > 0, { polling: 'raf', timeout: 60000 });
    await p.click('#sweep-cancel');
    await waitFor(p, () => document.getElementById('sweep').dataset.sweep === 'cancelled', { polling: 'raf' });
    const drawn = () => p.$$eval('[data-cell][data-drawn="true"]', (cells) => cells.length);
    const kept = await drawn();
    await afterPaint(p);
    await afterPaint(p);
    assert.equal(await drawn(), kept, 'nothing is drawn after Cancel');
    assert.ok(kept > 0 && kept < 81, `${kept} cells kept`);
    assert.match(await p.$eval('#sweep-status', (e) => e.textContent), /^Cancelled: the cells drawn so far are kept\./);
    assert.equal(await p.$eval('#sweep-progress', (e) => e.hidden), true);

    await p.focus('[data-cell="0"]');
    await p.keyboard.press('ArrowRight');
    await p.keyboard.press('ArrowDown');
    assert.deepEqual(await p.evaluate(() => [document.activeElement.dataset.position, document.activeElement.dataset.values]), [
        '10',
        '[1.05,15]',
    ]);
    const from = await reported(p);
    await p.keyboard.press('Enter');
    await nextBuild(p, from);
    assert.match(await p.$eval('#fragment', (e) => e.value), /const float maxShift = 1\.05;/);
    assert.deepEqual(errors, []);
    await p.close();
});

test("typing first: while an editor's typing has yet to pause the sheet draws no cell, and it goes on once the typing pauses", async () => {
    const { page: p, errors } = await drawingNineByNine();
    // A key a paint into a comment, for twelve paints: the typing never pauses.
    const seen = await p.evaluate(async () => {
        const e = document.getElementById('fragment');
        const drawn = () => document.querySelectorAll('[data-cell][data-drawn="true"]').length;
        const paint = () => new Promise((resolve) => requestAnimationFrame(resolve));
        const type = () => {
            e.value = e.value.replace('// Ripple, fragment stage', (m) => `${m}x`);
            e.dispatchEvent(new Event('input'));
        };
        type();
        await paint();
        const before = { drawn: drawn(), yields: Number(document.documentElement.dataset.sheetYields || 0) };
        for (let i = 0; i < 12; ++i) {
            type();
            await paint();
        }
        return { before, after: { drawn: drawn(), yields: Number(document.documentElement.dataset.sheetYields) } };
    });
    assert.equal(seen.after.drawn, seen.before.drawn, `no cell drawn while typing: ${JSON.stringify(seen)}`);
    assert.ok(seen.after.yields >= seen.before.yields + 10, `the paints left to the typing: ${JSON.stringify(seen)}`);
    await waitFor(p, () => document.getElementById('sweep').dataset.sweep === 'done', { polling: 'raf', timeout: 120000 });
    assert.equal(await p.$$eval('[data-cell][data-drawn="true"]', (cells) => cells.length), 81, 'the sheet goes on and ends');
    assert.deepEqual(errors, []);
    await p.close();
});

test('a sheet whose frames would be over the frame budget at a corner of its range is refused, saying why', async () => {
    const { page: p } = await open(chromium.browser, chromium.url());
    // A constant "heavy" (0.0) that, above 0.5, runs a loop whose single
    // pixel takes longer than a quarter of the budget.
    const lines = (await readFile(path.join(repo, 'data/myShaderFrag2.glsl'), 'utf8')).split('\n');
    const last = lines.findLastIndex((line) => line.includes('gl_FragColor'));
    const sines = Array.from({ length: 20 }, (_, k) => `acc += sin(acc + float(i + ${k}) * uv.x);`).join(' ');
    lines.splice(
        last,
        0,
        `    if (heavy > 0.5) { float acc = 0.0; for (int i = 0; i < 600000; i++) { ${sines} } colour.rgb += acc * 1e-9; }`,
    );
    lines.splice(1, 0, 'const float heavy = 0.0;');
    const from = await reported(p);
    await p.$eval(
        '#fragment',
        (e, text) => {
            e.value = text;
            e.dispatchEvent(new Event('input'));
        },
        lines.join('\n'),
    );
    await nextBuild(p, from);
    assert.match(await p.$eval('#status', (e) => e.textContent), /^built/);
    const phase = await drawSheet(p, [{ knob: 'fragment:heavy', from: -1, to: 1, steps: 3 }]);
    assert.equal(phase, 'refused');
    assert.match(
        await p.$eval('#sweep-status', (e) => e.textContent),
        /^Not drawn: at heavy = 1, a (single pixel|frame) takes (about )?[\d.]+ (ms|s), over the frame budget of 200 ms/,
    );
    assert.equal(await p.$eval('#sweep-status', (e) => e.classList.contains('error')), true);
    await p.close();
});

test("a sheet of an edited pair scores its cells against the repository's pair, not the edited one", async () => {
    const { page: p } = await open(chromium.browser, chromium.url(still40));
    // The edited pair differs from the repository's in a knob the sheet does not sweep.
    const from = await reported(p);
    const edited = (await p.$eval('#fragment', (e) => e.value)).replace(
        /const float wavelength = [^;]*;/,
        'const float wavelength = 60.0;',
    );
    await p.$eval(
        '#fragment',
        (e, text) => {
            e.value = text;
            e.dispatchEvent(new Event('input'));
        },
        edited,
    );
    await nextBuild(p, from);
    const phase = await drawSheet(p, [{ knob: 'fragment:maxShift', from: 2.8, to: 4.2, steps: 2 }, null], { tick: 40 });
    assert.equal(phase, 'done', await p.$eval('#sweep-status', (e) => e.textContent));
    // Cell 0 holds the edited pair's own maxShift: against the edited pair it would score 0.
    const cell = await cellOf(p, 0);
    assert.deepEqual(cell.values, [2.8]);
    assert.ok(cell.rms > 0.5, `scored against the repository's pair: RMS ${cell.rms}`);
    const compared = await comparedRms(p, await reported(p), 'split');
    assert.ok(Math.abs(compared - cell.rms) < 0.01, `the sheet's ${cell.rms}, the comparison's ${compared}`);
    await p.close();
});

test("the sheet's defaults show the look: ticks over the ripple drawn, a knob's range about the value it holds, its middle cell that value", async () => {
    const { page: p } = await open(chromium.browser, chromium.url());
    await p.$eval('#sweep', (e) => (e.open = true));
    await waitFor(p, () => [...document.getElementById('sweep-x').options].some((o) => o.value === 'tick'), { polling: 'raf' });
    const rangeOf = async (value) => {
        await p.select('#sweep-x', value);
        return p.evaluate(() => ['from', 'to', 'steps'].map((k) => Number(document.getElementById(`sweep-x-${k}`).value)));
    };
    assert.deepEqual(await rangeOf('tick'), [1, 122, 5], 'from the first step out to the last step back');
    const focus = await p.$eval('#knobs input[data-name="focus"]', (e) => Number(e.value));
    const [from, to, steps] = await rangeOf('fragment:focus');
    assert.ok(from < focus && focus < to, `${from} < ${focus} < ${to}`);
    assert.ok(Math.abs((from + to) / 2 - focus) < 1e-3 && steps % 2 === 1, 'the middle cell holds the value');
    await p.close();
});

test("a cell used sets its tick too, paused, so the picture shows what the cell showed; Shift-click compares at the cell's tick; Ctrl+Z on the sheet undoes the cell", async () => {
    const { page: p } = await open(chromium.browser, chromium.url());
    const original = await p.$eval('#fragment', (e) => e.value);
    const phase = await drawSheet(p, [
        { knob: 'fragment:maxShift', from: 1.4, to: 4.2, steps: 2 },
        { knob: 'tick', from: 20, to: 40, steps: 2 },
    ]);
    assert.equal(phase, 'done', await p.$eval('#sweep-status', (e) => e.textContent));
    const cell = await cellOf(p, 3);
    assert.deepEqual([cell.values, cell.tick], [[4.2, 40], 40]);
    let from = await reported(p);
    await p.click('[data-cell="3"]');
    await nextBuild(p, from);
    await afterPaint(p);
    assert.equal((await reported(p)).rippleTick, 40, "the timeline at the cell's tick");
    assert.equal(await p.$eval('#play', (e) => e.textContent.trim()), 'Play', 'paused');
    const hand = scaled(await grab(p));
    assert.ok(largestDifference(hand, cell.pixels) <= 1, 'the picture shows what the cell showed');
    // Ctrl+Z with the focus on the sheet takes the cell's change back.
    from = await reported(p);
    await p.focus('[data-cell="3"]');
    await p.keyboard.down('Control');
    await p.keyboard.press('z');
    await p.keyboard.up('Control');
    await nextBuild(p, from);
    assert.equal(await p.$eval('#fragment', (e) => e.value), original);
    // Shift-click: compared at that cell's tick.
    const other = await cellOf(p, 0);
    from = await reported(p);
    await p.keyboard.down('Shift');
    await p.click('[data-cell="0"]');
    await p.keyboard.up('Shift');
    await waitFor(p, (n) => Number(document.documentElement.dataset.comparisons) > n, { polling: 'raf', timeout: 60000 }, from.comparisons);
    assert.equal((await reported(p)).rippleTick, other.tick, "compared at the cell's tick");
    assert.ok(Math.abs((await p.$eval('#compare-stats', (e) => Number(e.dataset.rms))) - other.rms) < 0.01, "the cell's own score");
    await p.close();
});
