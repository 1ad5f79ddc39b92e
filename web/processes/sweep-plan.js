// A sweep sheet's plan: its axes, its cells and what each cell's pair is.
//
// An axis is { kind: 'knob', stage, name, int, from, to, steps } (a knob of
// the page, "gain" or "tint.y", in the vertex or fragment source) or
// { kind: 'tick', from, to, steps } (the ripple's ticks since its click).
// The sheet's first axis is its columns, the second (if any) its rows. A
// cell is { column, row, values, tick, settings }: its values on the axes,
// the tick it is drawn at, and the knobs it sets ([{ stage, name, value }]).
// Each value is what the knob's text would hold: an int's whole number, a
// float's four significant digits, so that a cell set by hand draws what
// the cell drew.

import { literalFor, valueEdits } from '../glsl/constants.js';
import { applyEdits, read } from '../glsl/reader.js';
import { lastTick } from '../program/program.js';

export const minSteps = 2;
export const maxSteps = 9;

const clampSteps = (n) => Math.min(maxSteps, Math.max(minSteps, Math.round(Number(n)) || minSteps));

// An axis's values, from..to in steps, each as its text would hold it; an
// int's that round alike are one.
export function axisValues(axis) {
    const n = clampSteps(axis.steps);
    const values = [];
    for (let i = 0; i < n; ++i) {
        const v = axis.from + ((axis.to - axis.from) * i) / (n - 1);
        values.push(axis.kind === 'tick' ? Math.round(v) : Number(literalFor(axis, v)));
    }
    return [...new Set(values)];
}

// The axes' cells, row by row. tick: the sheet's tick where no axis is.
export function cellsOf(axes, tick) {
    const [x, y] = axes;
    const columns = axisValues(x);
    const rows = y ? axisValues(y) : [null];
    const cells = [];
    rows.forEach((vy, row) => {
        columns.forEach((vx, column) => {
            const values = y ? [vx, vy] : [vx];
            const at = axes.findIndex((a) => a.kind === 'tick');
            const settings = axes.flatMap((a, i) => (a.kind === 'knob' ? [{ stage: a.stage, name: a.name, value: values[i] }] : []));
            cells.push({ column, row, values, tick: at >= 0 ? values[at] : tick, settings });
        });
    });
    return { cells, columns: columns.length, rows: rows.length };
}

// Texts { vertex, fragment } with the knobs set, or null where a knob is
// not in them.
export function textsWith(texts, settings) {
    const out = { ...texts };
    for (const stage of ['vertex', 'fragment']) {
        const own = settings.filter((s) => s.stage === stage);
        if (own.length) {
            const edits = valueEdits(read(texts[stage]), own);
            if (!edits) {
                return null;
            }
            out[stage] = applyEdits(texts[stage], edits);
        }
    }
    return out;
}

// What is wrong with a request's axes before anything is drawn, in words,
// or null. slots: { vertex, fragment } the knobs of the texts.
export function planProblem(axes, slots) {
    const [x, y] = axes;
    if (!x) {
        return 'Choose what the columns sweep: a knob, or the ticks.';
    }
    if (y && x.kind === y.kind && (x.kind === 'tick' || (x.stage === y.stage && x.name === y.name))) {
        return 'Columns and rows sweep the same thing: choose another for the rows, or none.';
    }
    for (const a of axes) {
        if (![a.from, a.to].every(Number.isFinite)) {
            return `The range of ${a.kind === 'tick' ? 'the ticks' : a.name} is not two numbers.`;
        }
        if (a.kind === 'tick' && (a.from < 0 || a.to > lastTick || a.from > lastTick || a.to < 0)) {
            return `Ticks run from 0 to ${lastTick}.`;
        }
        if (a.kind === 'knob' && !slots[a.stage].some((c) => c.name === a.name)) {
            return `${a.name} is no longer a knob of the ${a.stage} source.`;
        }
    }
    return null;
}

// The steps of each knob axis lowered, the larger first, until the sheet's
// cells fit `most`; a tick axis too. Returns the axes (the same when they
// fit).
export function thinAxes(axes, most) {
    const out = axes.map((a) => ({ ...a, steps: clampSteps(a.steps) }));
    const count = () => out.reduce((n, a) => n * a.steps, 1);
    while (count() > most) {
        const widest = out.reduce((w, a) => (a.steps > w.steps ? a : w));
        if (widest.steps <= minSteps) {
            break;
        }
        --widest.steps;
    }
    return out;
}
