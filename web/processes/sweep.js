// The sweep sheet: the edited pair's frame at every cell of a plan
// (sweep-plan.js), drawn offscreen by the renderer, scaled down to the cell
// and scored against the repository's pair at the cell's tick.
//
//   start ──> preparing ──> drawing ──> done
//               │    │         └──cancel──> cancelled (the cells so far kept)
//               │    └─ a corner of the ranges over the frame budget: refused
//               └─ no stand-in for the knobs: each cell's values a build
//
// Preparing is one GPU job a paint: the pair with the swept knobs read from
// uniforms (the stand-in of standin.js: one build for the whole sheet), its
// first draw (the rasterizer's compile, a paint of its own), its cost at
// each corner of the ranges (the dearest is a cell's cost), and the
// repository's pair, built, drawn once and measured likewise. Where no stand-in can be made (a knob
// bounds a loop or sizes an array), each cell's values are a build of their
// own, judged by the frame budget like any build: a value over it leaves
// its cell empty and says why.
//
// Drawing: a paint draws bands of frames for up to sliceMs (at least one
// band), so that a frame dearer than a slice takes several paints and the
// page goes on painting. A cell's frame, read back, is scaled down to the
// cell (difference.js's scaleDown) and scored against the repository's
// frame at its tick with the comparison's own RMS (differenceStats). Where
// the plan's cells would take longer than sheetBudgetMs, the sheet is
// thinned first, saying so.
//
// A sheet is a plain record; each function takes it (with the renderer, or
// a fake of it) and returns an answer (answer.js) with the record and a
// message { sweep: record } for the page to show.

import { answer } from './answer.js';
import { differenceOf, differenceStats, scaleDown } from './difference.js';
import { cellsOf } from './sweep-plan.js';
import { buildValues, keyOf, knobsOf, prepare, release } from './sweep-prepare.js';
import { screenH, screenW } from '../program/program.js';

export { sheetBudgetMs } from './sweep-prepare.js';

export const sliceMs = 50; // a paint's share of the sheet's work
export const cellFactor = 5; // 800 x 600 to a cell of 160 x 120
export const cellW = screenW / cellFactor;
export const cellH = screenH / cellFactor;
const readMs = 15; // reading a frame back, scaling and scoring it (a guess until measured)

const said = (sweep) => answer(sweep, { message: { sweep } });

export const idleSweep = () => ({ phase: 'idle' });
export const sweeping = (sweep) => ['waiting', 'preparing', 'drawing'].includes(sweep.phase);

// A sheet of plan = { texts, repository, axes, tick, frameStateAt(tick) },
// from nowMs.
export function startSweep(plan, nowMs) {
    const grid = cellsOf(plan.axes, plan.tick);
    return said({
        phase: 'preparing',
        step: 'stand-in',
        plan,
        grid,
        results: grid.cells.map(() => null),
        stand: null,
        perValue: false,
        built: null,
        reference: null,
        refFrames: {},
        cellMs: 0,
        refMs: 0,
        readMs,
        corner: 0,
        at: 0,
        band: 0,
        order: grid.cells.map((_, i) => i),
        notes: [],
        reason: null,
        startedMs: nowMs,
        doneMs: null,
    });
}

// Stops at once, the cells drawn so far kept. lost: the context went, and
// the programs with it.
export function cancelSweep(sweep, renderer, nowMs, lost = false) {
    if (!sweeping(sweep)) {
        return answer(sweep);
    }
    const kept = lost ? { ...sweep, stand: null, built: null, reference: null } : release(sweep, renderer);
    const reason = lost ? 'The WebGL context was lost: the sheet stopped.' : 'Cancelled: the cells drawn so far are kept.';
    return said({ ...kept, phase: 'cancelled', reason, refFrames: {}, doneMs: nowMs });
}

// The bands a frame of `ms` is drawn in, and the rows of band b (even).
const bandsOf = (ms) => Math.max(1, Math.min(30, Math.ceil(ms / sliceMs)));
function rowsOf(b, bands) {
    const rows = Math.ceil(screenH / bands / 2) * 2;
    return [Math.min(screenH, b * rows), Math.min(screenH, (b + 1) * rows)];
}

// What the next unit of drawing is, and its estimated cost.
function nextUnit(sweep) {
    const cell = sweep.grid.cells[sweep.order[sweep.at]];
    if (sweep.reference && !sweep.refFrames[cell.tick]) {
        return { kind: 'reference', cell, ms: sweep.refMs / bandsOf(sweep.refMs) };
    }
    if (sweep.perValue && (!sweep.built || sweep.built.key !== keyOf(cell))) {
        return { kind: 'build', cell, ms: sweep.buildMs || sliceMs };
    }
    const bands = bandsOf(sweep.cellMs);
    return { kind: 'cell', cell, ms: sweep.cellMs / bands + (sweep.band === bands - 1 ? sweep.readMs : 0) };
}

// Draws the next band of a frame; after its last band, reads it. Returns
// the frame's bytes once read, else null.
function band(sweep, renderer, pair, ms, frameState) {
    const bands = bandsOf(ms);
    const [y0, y1] = rowsOf(sweep.band, bands);
    if (y1 > y0) {
        renderer.drawSheetBand(pair, frameState, y0, y1);
    }
    sweep.band += 1;
    if (y1 < screenH) {
        return null;
    }
    sweep.band = 0;
    return renderer.readSheetFrame();
}

// One unit of drawing: a band of a frame, a frame read and scored, a build.
function drawUnit(sweep, renderer, now) {
    const unit = nextUnit(sweep);
    const { cell } = unit;
    const frameState = sweep.plan.frameStateAt(cell.tick);
    if (unit.kind === 'build') {
        return buildValues(sweep, renderer, cell, now);
    }
    const s = { ...sweep };
    if (unit.kind === 'reference') {
        const bytes = band(s, renderer, sweep.reference.candidate, sweep.refMs, frameState);
        if (bytes) {
            s.refFrames = { ...s.refFrames, [cell.tick]: bytes };
        }
        return s;
    }
    const index = sweep.order[sweep.at];
    const pair = sweep.perValue ? sweep.built.candidate : sweep.stand;
    const cellState = sweep.perValue ? frameState : { ...frameState, knobs: knobsOf(sweep, cell.values) };
    const results = s.results.slice();
    if (!pair) {
        results[index] = { pixels: null, rms: null, refused: sweep.built.refused };
    } else {
        const started = now();
        const bytes = band(s, renderer, pair, s.cellMs, cellState);
        if (!bytes) {
            return s;
        }
        const reference = s.refFrames[cell.tick];
        const rms = reference ? differenceStats(differenceOf(bytes, reference)).rms : null;
        results[index] = { pixels: scaleDown(bytes, screenW, screenH, cellFactor), rms, refused: null };
        s.readMs = now() - started;
    }
    return { ...s, results, at: s.at + 1 };
}

// At a paint: a step of preparing, or drawing for up to sliceMs. A fault
// ends the sheet, saying so, rather than meeting it again at every paint.
export function stepSweep(sweep, renderer, now) {
    try {
        return step(sweep, renderer, now);
    } catch (error) {
        const ended = { ...sweep, phase: 'refused', reason: `The page could not draw the sheet: ${error.message}`, doneMs: now() };
        try {
            return said(release(ended, renderer));
        } catch {
            return said({ ...ended, stand: null, built: null, reference: null });
        }
    }
}

function step(sweep, renderer, now) {
    if (sweep.phase === 'preparing') {
        return said(prepare(sweep, renderer, now));
    }
    if (sweep.phase !== 'drawing') {
        return answer(sweep);
    }
    const started = now();
    let s = sweep;
    do {
        s = drawUnit(s, renderer, now);
    } while (s.at < s.order.length && now() - started + nextUnit(s).ms <= sliceMs);
    if (s.at >= s.order.length) {
        s = { ...release(s, renderer), phase: 'done', refFrames: {}, doneMs: now() };
    }
    return said(s);
}

// The cells' scores: the index of the nearest to the repository's pair and
// of the one that differs most (null where nothing is scored).
export function extremes(results) {
    let nearest = null;
    let farthest = null;
    results.forEach((r, i) => {
        if (r && r.rms !== null) {
            if (nearest === null || r.rms < results[nearest].rms) {
                nearest = i;
            }
            if (farthest === null || r.rms > results[farthest].rms) {
                farthest = i;
            }
        }
    });
    return { nearest, farthest };
}
