// The inspector as a process: a pixel inspected (its values read by
// inspection.js), the row chosen with its plot over a ripple and its map
// over the frame, inspected again when another pair draws. Its record is
// null, or { x, y, built, frameState, result, chosen, ms }; each function
// takes the record, the renderer and a clock (now) and answers
// (answer.js) with the new record and what to show.

import { answer } from './answer.js';
import { sameTexts } from './build.js';
import { inspect, inspectionOf, mapOf, plotOf } from './inspection.js';

// The row `name` of an inspection: its plot and map, or nothing to show.
function chosenOf(record, renderer, name, now) {
    const item = record.built.items.find((i) => i.name === name);
    if (!item || !item.chunks) {
        return { record: { ...record, chosen: item ? name : null }, inspected: null };
    }
    const started = now();
    const pointer = { x: record.frameState.mouseX, y: record.frameState.mouseY };
    const plot = plotOf(renderer, record.built, item, record.x, record.y, pointer);
    const plotted = now();
    const map = mapOf(renderer, record.built, item, record.frameState);
    const ms = { ...record.ms, plot: plotted - started, map: now() - plotted };
    return { record: { ...record, chosen: name, ms }, inspected: { name, plot, map } };
}

// Every value at window pixel (x, y) of the frame on the canvas (drawn at
// frameState) for the pair of `texts`; the row chosen before is chosen again.
export function inspectPixel(record, renderer, texts, x, y, frameState, now) {
    const started = now();
    const built = inspectionOf(renderer, texts, record && record.built);
    const read = now();
    const result = inspect(renderer, built, x, y, frameState);
    const ms = { build: read - started, pixel: now() - read };
    const inspected = { x, y, built, frameState, result, chosen: record ? record.chosen : null, ms };
    const message = { inspection: { ...result, frameState } };
    if (inspected.chosen && built.candidate) {
        const chosen = chosenOf(inspected, renderer, inspected.chosen, now);
        return answer(chosen.record, { message: { ...message, inspected: chosen.inspected }, inspected: true });
    }
    return answer(inspected, { message, inspected: true });
}

// A row chosen: its plot and map.
export function chooseRow(record, renderer, name, now) {
    if (!record || !record.built.candidate) {
        return answer(record);
    }
    const chosen = chosenOf(record, renderer, name, now);
    return answer(chosen.record, { message: { inspected: chosen.inspected } });
}

// After a paint: a new pair drawn (texts) is inspected again at the same pixel.
export function followPair(record, renderer, texts, frameState, now) {
    if (record && texts && !sameTexts(record.built.texts, texts)) {
        return inspectPixel(record, renderer, texts, record.x, record.y, frameState, now);
    }
    return answer(record);
}

// The inspector closed: its program goes.
export function stopInspecting(record, renderer) {
    if (record && record.built.candidate) {
        renderer.discard(record.built.candidate);
    }
    return answer(null, { message: { inspection: null } });
}
