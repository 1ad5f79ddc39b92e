// The inspector: every value of the pair at one pixel, drawn by the pair
// itself on the GPU and read back as float32 numbers.
//
// The fragment source is rewritten once for all its values (glsl/inspect.js,
// a uniform sd_which choosing the one to write), built beside the pair's
// vertex source, and drawn for one pixel into the float target once a value
// (once a column of a matrix). The final colour is the canvas's own pixel.
// Nothing here touches the page's elements: ui/inspector.js shows what
// inspect() returns.

import { logLine } from '../glsl/diagnostics.js';
import { floatsOf, inspectables, inspectSource, itemValue } from '../glsl/inspect.js';
import { read } from '../glsl/reader.js';
import { sameTexts } from './build.js';
import { lastTick, frameStateOf, idleState, rippleStep, startRipple } from '../program/program.js';

// Float32 numbers written so that reading them back gives the same float32.
export function float32Text(v) {
    if (Number.isNaN(v)) {
        return 'NaN';
    }
    for (let digits = 1; digits <= 9; ++digits) {
        const text = Number(v.toPrecision(digits)).toString();
        if (Math.fround(Number(text)) === v) {
            return text;
        }
    }
    return String(v);
}

// How many float32 numbers lie from a to b (0: the same float32, +0 and -0
// alike); Infinity where one is NaN and the other is not, or they are bools
// that differ.
export function float32Steps(a, b) {
    if (typeof a === 'boolean' || typeof b === 'boolean') {
        return a === b ? 0 : Infinity;
    }
    if (Number.isNaN(a) || Number.isNaN(b)) {
        return Number.isNaN(a) && Number.isNaN(b) ? 0 : Infinity;
    }
    const ordered = (v) => {
        const bits = new Int32Array(new Float32Array([v]).buffer)[0];
        return bits < 0 ? -2147483648 - bits : bits;
    };
    return Math.abs(ordered(a) - ordered(b));
}

// The built inspection program of a pair's texts, kept while the texts are
// the same: { texts, items, candidate, log }.
export function inspectionOf(renderer, texts, kept = null) {
    if (kept && sameTexts(kept.texts, texts)) {
        return kept;
    }
    if (kept && kept.candidate) {
        renderer.discard(kept.candidate);
    }
    const reading = read(texts.fragment);
    const items = inspectables(reading);
    const source = items.length ? inspectSource(reading, items) : null;
    if (!source) {
        return { texts, items: [], candidate: null, log: 'the reader cannot place the inspector in this source' };
    }
    const built = renderer.build(texts.vertex, source.text);
    return {
        texts,
        items,
        slots: source.slots,
        candidate: built.ok ? built.candidate : null,
        log: built.diagnostics.map(logLine).join('\n'),
    };
}

// An item's value at a pixel: its floats, or booleans for a bool type.
const valueAt = (renderer, inspection, item, x, y, frameState) =>
    itemValue(item, inspection.slots, (slot) => renderer.inspectPixel(inspection.candidate, x, y, frameState, { sd_which: slot.which }));

const shown = (value) => value.map((v) => (typeof v === 'boolean' ? String(v) : float32Text(v)));

// Every value at window pixel (x, y) from the top left, for the frame
// state on the canvas: { x, y, rgba, rows: [{ name, type, kind, line,
// inLoop, value, text }], log }.
export function inspect(renderer, inspection, x, y, frameState) {
    const rgba = renderer.shownPixel(x, y);
    if (!inspection.candidate) {
        return { x, y, rgba, rows: [], log: inspection.log };
    }
    const rows = inspection.items.map((item) => {
        if (!floatsOf(item.type)) {
            return { ...item, value: [0], text: ['unit 0'] }; // the picture's sampler
        }
        const value = valueAt(renderer, inspection, item, x, y, frameState);
        return { ...item, value, text: shown(value) };
    });
    const how = renderer.canFloat ? 'read from a float target' : "packed into bytes (this browser's WebGL has no float target)";
    return { x, y, rgba, rows, log: `Values ${how}.` };
}

// One value at the pixel over ticks 0 to the last of a ripple started at the
// frame's pointer: [{ tick, value }], value a number or a list.
export function plotOf(renderer, inspection, item, x, y, pointer) {
    const ripple = idleState();
    startRipple(ripple);
    const samples = [];
    for (let tick = 0; tick <= lastTick; ++tick) {
        if (tick > 0) {
            rippleStep(ripple);
        }
        const value = valueAt(renderer, inspection, item, x, y, frameStateOf(ripple, pointer));
        const numbers = value.map(Number);
        samples.push({ tick, value: numbers.length === 1 ? numbers[0] : numbers });
    }
    return samples;
}

// One value over the whole frame: { width, height, floats (bottom row
// first, four a pixel, the first `count` of them the value's), count, min,
// max } over every component shown.
export function mapOf(renderer, inspection, item, frameState) {
    const slot = inspection.slots.find((s) => s.item === item);
    const floats = renderer.inspectFrame(inspection.candidate, frameState, { sd_which: slot.which });
    const count = Math.min(slot.floats, 4);
    let min = Infinity;
    let max = -Infinity;
    for (let i = 0; i < floats.length; i += 4) {
        for (let c = 0; c < count; ++c) {
            const v = floats[i + c];
            if (Number.isFinite(v)) {
                min = Math.min(min, v);
                max = Math.max(max, v);
            }
        }
    }
    return { floats, count, min, max };
}
