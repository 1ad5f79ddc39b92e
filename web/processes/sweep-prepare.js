// Preparing a sweep sheet (sweep.js): the pair it draws with the swept
// knobs as uniforms (standin.js's stand-in, one build for the sheet) or, where
// no stand-in can be made, a build for each cell's values; what a cell costs
// at the corners of the ranges, judged by the frame budget; the repository's
// pair to score against; and the sheet thinned where its cells would take
// longer than sheetBudgetMs. Each function takes the sheet's record (with
// the renderer, or a fake of it) and returns the next record.

import { frameBudgetMs, formatMs } from './cost.js';
import { frameCostOf, judgeAgain, verdictWaitPaints } from './build.js';
import { axisValues, cellsOf, textsWith, thinAxes } from './sweep-plan.js';
import { standInFor } from '../glsl/standin.js';
import { read } from '../glsl/reader.js';

export const sheetBudgetMs = 10000; // the longest a sheet may take
const uniformNames = ['sd_sweep_x', 'sd_sweep_y'];

export const keyOf = (cell) => JSON.stringify(cell.settings);

// The pairs the sheet made go.
export function release(sweep, renderer) {
    for (const pair of [sweep.stand, sweep.built && sweep.built.candidate, sweep.reference && sweep.reference.candidate]) {
        if (pair) {
            renderer.discard(pair);
        }
    }
    return { ...sweep, stand: null, built: null, reference: null };
}

// The corners of the knob axes' ranges: [[vx, vy], ...] (null on a tick axis).
function corners(axes) {
    const ends = axes.map((a) => {
        const values = a.kind === 'knob' ? axisValues(a) : [null];
        return [...new Set([values[0], values.at(-1)])];
    });
    return ends[0].flatMap((vx) => (ends[1] || [null]).map((vy) => [vx, vy]));
}

const describeValues = (axes, values) =>
    axes
        .map((a, i) => (a.kind === 'knob' && values[i] !== null ? `${a.name} = ${values[i]}` : null))
        .filter(Boolean)
        .join(', ');

const costWords = (cost) => (cost.certain ? `a single pixel takes ${formatMs(cost.pixelMs)}` : `a frame takes about ${formatMs(cost.ms)}`);

// A cell's knobs as the stand-in's uniforms: { uniform: value }.
export const knobsOf = (sweep, values) =>
    Object.fromEntries(
        sweep.plan.axes.flatMap((a, i) => (a.kind === 'knob' && values[i] !== null ? [[sweep.uniforms[i], values[i]]] : [])),
    );

// The pair with the knobs as uniforms, or null where none can be made.
function buildStandIn(sweep, renderer) {
    const { texts, axes } = sweep.plan;
    const sources = { ...texts };
    const uniforms = [];
    for (const stage of ['vertex', 'fragment']) {
        const picks = axes.flatMap((a, i) => (a.kind === 'knob' && a.stage === stage ? [{ name: a.name, uniform: uniformNames[i] }] : []));
        if (picks.length) {
            const found = standInFor(read(texts[stage]), picks); // (null where none can be made: each value a build)
            if (!found) {
                return null;
            }
            sources[stage] = found.source;
            picks.forEach((p) => uniforms.push(p.uniform));
        }
    }
    const result = renderer.build(sources.vertex, sources.fragment, uniforms);
    return result.ok ? { candidate: result.candidate, uniforms: axes.map((a, i) => (a.kind === 'knob' ? uniformNames[i] : null)) } : null;
}

// Where each cell's values are a build, the cells of the same values are
// drawn one after the other, one build for them.
function ordered(sweep) {
    const { cells } = sweep.grid;
    const order = cells.map((_, i) => i);
    return sweep.perValue ? { ...sweep, order: order.sort((a, b) => (keyOf(cells[a]) < keyOf(cells[b]) ? -1 : 1)) } : sweep;
}

function thin(sweep) {
    const { grid } = sweep;
    const perCell = sweep.cellMs + sweep.readMs;
    const ticks = new Set(grid.cells.map((c) => c.tick)).size;
    const builds = sweep.perValue ? new Set(grid.cells.map(keyOf)).size * sweep.buildMs : 0;
    const total = grid.cells.length * perCell + ticks * (sweep.refMs + sweep.readMs) + builds;
    if (total <= sheetBudgetMs) {
        return sweep;
    }
    const most = Math.max(1, Math.floor((grid.cells.length * sheetBudgetMs) / total));
    const axes = thinAxes(sweep.plan.axes, most);
    const next = cellsOf(axes, sweep.plan.tick);
    const shape = (g) => (g.rows > 1 ? `${g.columns} × ${g.rows}` : `${g.columns}`);
    const note = `Thinned to ${shape(next)} from ${shape(grid)} cells: a cell costs about ${formatMs(perCell)} here, and a sheet is given ${formatMs(sheetBudgetMs)}.`;
    return {
        ...sweep,
        plan: { ...sweep.plan, axes },
        grid: next,
        results: next.cells.map(() => null),
        order: next.cells.map((_, i) => i),
        notes: [...sweep.notes, note],
    };
}

// Builds a cell's own values, judged by the budget, in place of the last.
export function buildValues(sweep, renderer, cell, now) {
    const started = now();
    if (sweep.built && sweep.built.candidate) {
        renderer.discard(sweep.built.candidate);
    }
    const texts = textsWith(sweep.plan.texts, cell.settings);
    const result = texts ? renderer.build(texts.vertex, texts.fragment) : { ok: false };
    let built = { key: keyOf(cell), candidate: null, refused: 'these values do not build' };
    if (result.ok) {
        // Judged again at once where slow, not certain: the next cell waits
        // on this build, so its verdict does not wait for later paints.
        let cost = frameCostOf(renderer, result.candidate);
        for (let tries = 1; judgeAgain(cost, tries); ++tries) {
            cost = frameCostOf(renderer, result.candidate);
        }
        if (cost.slow) {
            renderer.discard(result.candidate);
            built = { key: keyOf(cell), candidate: null, refused: `over the frame budget of ${frameBudgetMs} ms: ${costWords(cost)}` };
        } else {
            built = { key: keyOf(cell), candidate: result.candidate, refused: null, ms: cost.ms };
        }
    }
    const first = sweep.buildMs === undefined;
    const next = { ...sweep, built, buildMs: now() - started, cellMs: Math.max(sweep.cellMs, built.ms || 0) };
    return first ? ordered(thin(next)) : next;
}

// Prepared: the cells are drawn next, the sheet thinned first where it
// would take too long (where each value is a build, once the first is).
const drawing = (sweep) => (sweep.perValue ? { ...sweep, phase: 'drawing' } : thin({ ...sweep, phase: 'drawing' }));

// A verdict of "too slow" judged again as a build's is (build.js's
// judgeAgain): the sheet to wait with, or null to take the verdict.
function waitToJudge(sweep, cost) {
    const tries = (sweep.tries || 0) + 1;
    return judgeAgain(cost, tries) ? { ...sweep, tries, wait: verdictWaitPaints } : null;
}

// One step of preparing (one GPU job, or a paint waited).
export function prepare(sweep, renderer, now) {
    const { plan } = sweep;
    if (sweep.wait > 0) {
        return { ...sweep, wait: sweep.wait - 1 };
    }
    if (sweep.step === 'stand-in') {
        const stand = buildStandIn(sweep, renderer);
        if (!stand) {
            const why = 'No stand-in can take these knobs (one bounds a loop or sizes an array): each value is a build of its own.';
            return ordered({ ...sweep, step: 'reference', perValue: true, notes: [...sweep.notes, why] });
        }
        return { ...sweep, step: 'warm', stand: stand.candidate, uniforms: stand.uniforms };
    }
    if (sweep.step === 'warm' || sweep.step === 'reference-warm') {
        // A new program's first draw compiles it for the rasterizer: a paint
        // of its own, so that no paint also measures or draws after it.
        const pair = sweep.step === 'warm' ? sweep.stand : sweep.reference.candidate;
        renderer.timePatch(pair, 1, 1, 0, 0, plan.frameStateAt(plan.tick));
        return { ...sweep, step: sweep.step === 'warm' ? 'corners' : 'reference-cost' };
    }
    if (sweep.step === 'corners') {
        const all = corners(plan.axes);
        const values = all[sweep.corner];
        const cost = frameCostOf(renderer, sweep.stand, undefined, knobsOf(sweep, values));
        const again = waitToJudge(sweep, cost);
        if (again) {
            return again;
        }
        if (cost.slow) {
            const at = describeValues(plan.axes, values);
            const reason =
                `Not drawn: ${at ? `at ${at}, ` : ''}${costWords(cost)}, over the frame budget of ${frameBudgetMs} ms, ` +
                'and each cell is a frame. Narrow the range.';
            return { ...release(sweep, renderer), phase: 'refused', reason, doneMs: now() };
        }
        const next = { ...sweep, tries: 0, corner: sweep.corner + 1, cellMs: Math.max(sweep.cellMs, cost.ms) };
        return next.corner < all.length ? next : { ...next, step: 'reference' };
    }
    // The repository's pair, to score against: built, its first draw, its cost.
    if (sweep.step === 'reference') {
        const result = renderer.build(plan.repository.vertex, plan.repository.fragment);
        if (result.ok) {
            return { ...sweep, step: 'reference-warm', reference: { candidate: result.candidate } };
        }
        return drawing({ ...sweep, notes: [...sweep.notes, "The repository's pair does not build here: the cells are not scored."] });
    }
    const cost = frameCostOf(renderer, sweep.reference.candidate);
    const again = waitToJudge(sweep, cost);
    if (again) {
        return again;
    }
    if (cost.slow) {
        renderer.discard(sweep.reference.candidate);
        const note = "The repository's pair is over the frame budget here: the cells are not scored.";
        return drawing({ ...sweep, reference: null, notes: [...sweep.notes, note] });
    }
    return drawing({ ...sweep, tries: 0, refMs: cost.ms });
}
