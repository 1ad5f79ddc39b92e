// A sweep sheet without a browser: its axes' values as the knobs' texts
// would hold them, its cells, and its process on a fake renderer (frames
// drawn in even bands that cover the frame once, a corner over the budget
// refused, a dear sheet thinned, a build for each value where no stand-in
// can be made, Cancel keeping what was drawn and leaving no program behind).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { axisValues, cellsOf, planProblem, textsWith, thinAxes } from '../../web/processes/sweep-plan.js';
import { cancelSweep, extremes, sliceMs, startSweep, stepSweep } from '../../web/processes/sweep.js';
import { scaleDown } from '../../web/processes/difference.js';
import { loadReader } from '../../web/glsl/reader.js';
import { frameBudgetMs } from '../../web/processes/cost.js';

await loadReader();

const fragment = (body = '') =>
    ['uniform sampler2D tex;', 'const float gain = 2.0;', 'const int taps = 3;', `void main() { ${body} gl_FragColor = vec4(gain); }`].join(
        '\n',
    );
const pair = (body) => ({ vertex: 'void main() { gl_Position = vec4(0.0); }', fragment: fragment(body) });
const knob = (name, from, to, steps, int = false) => ({ kind: 'knob', stage: 'fragment', name, int, from, to, steps });

test("an axis's values are what the knob's text would hold; an int's alike ones are one", () => {
    assert.deepEqual(axisValues(knob('gain', 0, 1, 4)), [0, 0.3333, 0.6667, 1]);
    assert.deepEqual(axisValues(knob('taps', 0, 2, 9, true)), [0, 1, 2]);
    assert.deepEqual(axisValues({ kind: 'tick', from: 0, to: 123, steps: 3 }), [0, 62, 123]);
    assert.equal(axisValues(knob('gain', 0, 1, 40)).length, 9, 'at most nine steps');
    const { cells, columns, rows } = cellsOf([knob('gain', 1, 2, 2), { kind: 'tick', from: 10, to: 20, steps: 2 }], 99);
    assert.deepEqual([columns, rows], [2, 2]);
    assert.deepEqual(
        cells.map((c) => [c.values, c.tick, c.settings.map((s) => s.value)]),
        [
            [[1, 10], 10, [1]],
            [[2, 10], 10, [2]],
            [[1, 20], 20, [1]],
            [[2, 20], 20, [2]],
        ],
    );
    assert.equal(cellsOf([knob('gain', 1, 2, 2)], 42).cells[0].tick, 42, 'no tick axis: the sheet tick');
    assert.match(textsWith(pair(), [{ stage: 'fragment', name: 'gain', value: 0.25 }]).fragment, /const float gain = 0\.25;/);
    assert.equal(textsWith(pair(), [{ stage: 'fragment', name: 'nothing', value: 1 }]), null);
});

test('a request is refused before drawing for no columns, the same axis twice, a range not of numbers, a knob gone', () => {
    const slots = { vertex: [], fragment: [{ name: 'gain' }, { name: 'taps' }] };
    assert.match(planProblem([], slots), /^Choose what the columns sweep/);
    assert.match(planProblem([knob('gain', 0, 1, 2), knob('gain', 0, 1, 2)], slots), /same thing/);
    assert.match(
        planProblem(
            [
                { kind: 'tick', from: 0, to: 1, steps: 2 },
                { kind: 'tick', from: 0, to: 1, steps: 2 },
            ],
            slots,
        ),
        /same thing/,
    );
    assert.match(planProblem([knob('gain', NaN, 1, 2)], slots), /not two numbers/);
    assert.match(planProblem([{ kind: 'tick', from: 0, to: 500, steps: 2 }], slots), /Ticks run from 0 to 123/);
    assert.match(planProblem([knob('width', 0, 1, 2)], slots), /width is no longer a knob/);
    assert.equal(planProblem([knob('gain', 0, 1, 2), knob('taps', 0, 9, 3, true)], slots), null);
    assert.deepEqual(
        thinAxes([knob('gain', 0, 1, 9), knob('taps', 0, 9, 5, true)], 16).map((a) => a.steps),
        [4, 4],
        'the larger first',
    );
});

test('a frame scaled down: each pixel the rounded mean of its block, the top row first', () => {
    const w = 4;
    const h = 2;
    const bytes = new Uint8Array(w * h * 4);
    // Bottom row first: the bottom row's left block 0 and 1, the top row's 10 and 13.
    [
        [0, 0, 0],
        [1, 0, 1],
        [0, 1, 10],
        [1, 1, 13],
    ].forEach(([x, y, v]) => bytes.set([v, v, v, 255], (y * w + x) * 4));
    const out = scaleDown(bytes, w, h, 2);
    assert.deepEqual([...out.slice(0, 4)], [6, 6, 6, 255], 'round((0 + 1 + 10 + 13) / 4)');
    assert.deepEqual([...out.slice(4, 8)], [0, 0, 0, 255]);
    // A cell's 5×5 block whose mean is no whole number: rounded, not cut
    // (7.52 up, 3.4 down, 10.52 up).
    const block = new Uint8Array(5 * 5 * 4);
    for (let i = 0; i < 25; ++i) {
        block.set(i === 12 ? [20, 13, 23, 255] : [7, 3, 10, 255], i * 4);
    }
    assert.deepEqual([...scaleDown(block, 5, 5, 5)], [8, 3, 11, 255], 'round(188 / 25), round(85 / 25), round(263 / 25)');
});

// A renderer whose pairs' frames are filled with their knob's value and cost
// `msOf(pair, state)` (from its text, and the knobs the frame state hands
// a stand-in), on a clock of its own that its
// draws move on; a text holding NO_STAND_IN has no stand-in (its knobs'
// uniforms are refused, as for a loop bound).
function fakeRenderer(msOf = () => 10) {
    const live = new Set();
    const bands = [];
    let built = 0;
    let t = 0;
    const spend = (ms) => ((t += ms), ms);
    return {
        live,
        bands,
        now: () => t,
        get builds() {
            return built;
        },
        build(vertex, fragment, knobs = null) {
            ++built;
            if (knobs && knobs.length && /NO_STAND_IN/.test(fragment)) {
                return { ok: false, diagnostics: [] };
            }
            const candidate = { text: fragment, standIn: Boolean(knobs && knobs.length) };
            live.add(candidate);
            return { ok: true, diagnostics: [], candidate };
        },
        discard(candidate) {
            assert.ok(live.delete(candidate), 'a program discarded twice or unknown');
        },
        timePatch: (candidate, w, h, x, y, state) => spend(0.001 + (w * h * msOf(candidate, state)) / (800 * 600)),
        drawSheetBand(candidate, state, y0, y1) {
            spend(((y1 - y0) / 600) * msOf(candidate, state));
            bands.push([y0, y1]);
            this.drawn = { candidate, state };
        },
        readSheetFrame() {
            const { candidate, state } = this.drawn;
            const value = candidate.standIn ? state.knobs.sd_sweep_x : Number(/gain = ([\d.]+)/.exec(candidate.text)[1]);
            return new Uint8Array(800 * 600 * 4).fill(Math.round(value * 10));
        },
    };
}

// A sheet from start to its end (or to its paint stopAfter).
function runSheet(renderer, texts, axes, { stopAfter = Infinity } = {}) {
    const now = renderer.now;
    const plan = { texts, repository: pair(), axes, tick: 40, frameStateAt: (k) => ({ tick: k }) };
    let sweep = startSweep(plan, 0).record;
    let paints = 0;
    const drawingPaints = []; // what each paint that drew cells spent
    while ((sweep.phase === 'preparing' || sweep.phase === 'drawing') && paints < stopAfter) {
        const from = now();
        const drawing = sweep.phase === 'drawing';
        sweep = stepSweep(sweep, renderer, now).record;
        if (drawing) {
            drawingPaints.push(now() - from);
        }
        ++paints;
    }
    return { sweep, paints, drawingPaints };
}

test('a sheet through the stand-in: one build for its cells, dear frames in even bands that cover each once, scored', () => {
    const r = fakeRenderer((c) => (c.standIn ? 120 : 10)); // the stand-in's frames cost 120 ms, three bands
    const { sweep, drawingPaints } = runSheet(r, pair(), [knob('gain', 1, 3, 3)]);
    assert.equal(sweep.phase, 'done');
    assert.ok(Math.max(...drawingPaints) <= sliceMs, `a paint's share of the work: ${drawingPaints}`);
    assert.equal(r.builds, 2, "the stand-in and the repository's pair");
    assert.equal(r.live.size, 0, 'no program left behind');
    const cellBands = r.bands.filter(([y0, y1]) => y1 - y0 < 600);
    assert.ok(cellBands.length >= 3 * 3, `${cellBands.length} bands`);
    assert.ok(
        r.bands.every(([y0, y1]) => y0 % 2 === 0 && y1 % 2 === 0 && y1 > y0),
        'even rows',
    );
    // The bands of each frame: one after the other from 0 to 600.
    let at = 0;
    for (const [y0, y1] of r.bands) {
        assert.equal(y0, at);
        at = y1 === 600 ? 0 : y1;
    }
    // Filled with gain * 10, scored against the repository's 2.0 (20).
    assert.deepEqual(
        sweep.results.map((c) => [c.pixels[0], c.rms]),
        [
            [10, 10],
            [20, 0],
            [30, 10],
        ],
    );
    assert.deepEqual(extremes(sweep.results), { nearest: 1, farthest: 0 });
});

test('a corner of the range over the frame budget refuses the sheet, a stall does not; a dear sheet is thinned, saying so', () => {
    const dear = fakeRenderer((c, state) => (c.standIn && state.knobs?.sd_sweep_x > 2 ? 10 * frameBudgetMs : 10));
    const refused = runSheet(dear, pair(), [knob('gain', 1, 3, 5)]).sweep;
    assert.equal(refused.phase, 'refused');
    assert.match(refused.reason, /at gain = 3, a frame takes about 2\.0 s, over the frame budget of 200 ms/);
    assert.equal(dear.live.size, 0);
    // Slow once (a stall elsewhere): judged again two paints later, and drawn.
    const stalled = fakeRenderer((c) => (c.standIn && stalled.now() < 100 ? 10 * frameBudgetMs : 10));
    assert.equal(runSheet(stalled, pair(), [knob('gain', 1, 3, 5)]).sweep.phase, 'done');
    const slow = fakeRenderer((c) => (c.standIn ? 180 : 10));
    const thinned = runSheet(slow, pair(), [knob('gain', 1, 3, 9), knob('taps', 1, 9, 9, true)]).sweep;
    assert.equal(thinned.phase, 'done');
    assert.ok(thinned.grid.cells.length < 81 && thinned.grid.cells.length >= 4, `${thinned.grid.cells.length} cells`);
    assert.match(
        thinned.notes.join(' '),
        /Thinned to \d × \d from 9 × 9 cells: a cell costs about \d+ ms here, and a sheet is given 10\.0 s/,
    );
});

test('without a stand-in each value is a build, made once for its cells; Cancel keeps the cells drawn and no program', () => {
    const r = fakeRenderer();
    const texts = pair('/* NO_STAND_IN */');
    const { sweep } = runSheet(r, texts, [knob('gain', 1, 2, 2), { kind: 'tick', from: 0, to: 60, steps: 3 }]);
    assert.equal(sweep.phase, 'done');
    assert.match(sweep.notes.join(' '), /each value is a build of its own/);
    assert.equal(r.builds, 1 + 1 + 2, "the stand-in tried, the repository's pair, one build for each of 2 values");
    assert.deepEqual(
        sweep.results.map((c) => c.pixels[0]),
        [10, 20, 10, 20, 10, 20],
    );
    assert.equal(r.live.size, 0);
    const c = fakeRenderer((p) => (p.standIn ? 60 : 10));
    const partway = runSheet(c, pair(), [knob('gain', 1, 3, 9)], { stopAfter: 12 }).sweep;
    assert.equal(partway.phase, 'drawing');
    const drawn = partway.results.filter(Boolean).length;
    assert.ok(drawn > 0 && drawn < 9, `${drawn} cells drawn`);
    const cancelled = cancelSweep(partway, c, 100).record;
    assert.equal(cancelled.phase, 'cancelled');
    assert.equal(cancelled.results.filter(Boolean).length, drawn);
    assert.equal(c.live.size, 0, 'no program left behind');
    assert.equal(stepSweep(cancelled, c, () => 200).record, cancelled, 'nothing more is drawn');
});

test('a fault while drawing ends the sheet, saying so, with no program left behind', () => {
    const r = fakeRenderer();
    r.readSheetFrame = () => {
        throw new Error('out of memory');
    };
    const { sweep } = runSheet(r, pair(), [knob('gain', 1, 3, 3)]);
    assert.equal(sweep.phase, 'refused');
    assert.equal(sweep.reason, 'The page could not draw the sheet: out of memory');
    assert.equal(r.live.size, 0);
});
