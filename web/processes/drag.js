// The drag process: a knob turned by hand is drawn through a stand-in
// (standin.js), the pair built once more with the knob's constant as a
// uniform, so that each paint shows the latest value; when the hand rests
// the text itself is built, like any edit.
//
//   idle ──turn──> building ──> live ──rest──> idle, and the text is built
//                     │          │
//                     │          └─ two paints in a row slower than the
//                     │             budget: rebuilding, this value built
//                     └─ no stand-in (the constant bounds a loop or sizes an
//                        array, or the stand-in is over the budget):
//                        rebuilding, this turn and every next one a build
//   rebuilding ──no turn for restMs──> idle
//
// A turn of another knob ends this drag and starts the next. A drag is a
// plain record; each function takes it with the renderer (or a fake of it)
// and returns an answer (answer.js): the drag's record, and frame, build or
// value. stepDrag runs at most one GPU job: building the stand-in.

import { frameBudgetMs } from './cost.js';
import { frameCostOf } from './build.js';
import { read } from '../glsl/reader.js';
import { standInSource } from '../glsl/standin.js';
import { answer } from './answer.js';

export const restMs = 250; // a hand still this long has rested

export const idleDrag = () => ({ phase: 'idle' });

// The stand-in goes, if there is one; the pair is drawn in its place again.
function drop(drag, renderer) {
    if (drag.phase === 'live') {
        renderer.discard(drag.candidate);
        return { ...drag, candidate: null, phase: 'rebuilding' };
    }
    return drag;
}

// A knob turned to turn = { stage, name, value } at nowMs.
export function turnDrag(drag, turn, nowMs, renderer) {
    const same = drag.phase !== 'idle' && drag.stage === turn.stage && drag.name === turn.name;
    if (!same) {
        const frame = drag.phase === 'live';
        drop(drag, renderer); // another knob's stand-in: the next one is built from the whole text
        return answer(
            {
                phase: 'building',
                stage: turn.stage,
                name: turn.name,
                value: turn.value,
                shown: NaN,
                turnedMs: nowMs,
                paintMs: nowMs,
                slowPaints: 0,
                candidate: null,
                uniform: null,
            },
            { frame },
        );
    }
    const next = { ...drag, value: turn.value, turnedMs: nowMs };
    return answer(next, { build: drag.phase === 'rebuilding' });
}

// The hand let go (the slider's change, a key's step, a reset). The text is
// built unless the last turn already was.
export function restDrag(drag, renderer) {
    if (drag.phase === 'idle') {
        return answer(drag);
    }
    drop(drag, renderer);
    return answer(idleDrag(), { frame: drag.phase === 'live', build: drag.phase !== 'rebuilding' });
}

// Ends a drag at once: a build of the text is under way, a clip is about to
// be recorded, or the context was lost (lost: its stand-in went with it).
export function endDrag(drag, renderer, lost = false) {
    if (!lost) {
        drop(drag, renderer);
    }
    return answer(idleDrag(), { frame: drag.phase === 'live' });
}

// The pair with the dragged constant as a uniform, built and within the
// budget (budgetMs) at the value: { candidate, uniform }, or null.
function buildStandIn(renderer, texts, { stage, name, value }, budgetMs) {
    // (none where the reader cannot read the text: the knob then rebuilds on every move)
    const standIn = standInSource(read(texts[stage]), name);
    if (!standIn) {
        return null;
    }
    const { source, uniform } = standIn;
    const result = renderer.build(stage === 'vertex' ? source : texts.vertex, stage === 'fragment' ? source : texts.fragment, uniform);
    if (!result.ok) {
        return null;
    }
    if (frameCostOf(renderer, result.candidate, budgetMs, { [uniform]: value }).slow) {
        renderer.discard(result.candidate);
        return null;
    }
    return { candidate: result.candidate, uniform };
}

// At a paint: builds the stand-in, puts a new value on it, or rests.
// texts: the editors' { vertex, fragment }; now() the clock in ms; budgetMs:
// what a frame of the stand-in may cost (less while a comparison shares the
// frame).
export function stepDrag(drag, renderer, texts, now, budgetMs = frameBudgetMs) {
    let nowMs = now();
    if (drag.phase === 'idle') {
        return answer(drag);
    }
    if (drag.phase === 'rebuilding') {
        return answer(nowMs - drag.turnedMs >= restMs ? idleDrag() : drag); // every turn was built
    }
    let d = drag;
    if (d.phase === 'building') {
        const standIn = buildStandIn(renderer, texts, d, budgetMs);
        if (!standIn) {
            return answer({ ...d, phase: 'rebuilding' }, { build: true }); // this turn as a build; the next ones too
        }
        nowMs = now(); // the build's time is not a frame's
        d = { ...d, phase: 'live', ...standIn, paintMs: nowMs };
    }
    // Two paints in a row slower than the budget (one alone can be a stall
    // elsewhere in the browser): this value may cost more than the one the
    // stand-in was judged at, so its build judges it instead.
    const slowPaints = nowMs - d.paintMs > frameBudgetMs ? d.slowPaints + 1 : 0;
    d = { ...d, slowPaints, paintMs: nowMs };
    if (slowPaints >= 2) {
        return answer(drop(d, renderer), { frame: true, build: true });
    }
    if (d.shown !== d.value) {
        return answer({ ...d, shown: d.value }, { frame: true, value: true });
    }
    if (nowMs - d.turnedMs >= restMs) {
        return restDrag(d, renderer);
    }
    return answer(d);
}

// What draws in the pair's place, or null: { pair, knobs }, the stand-in
// and its uniform's value as last shown.
export const standInOf = (drag) => (drag.phase === 'live' ? { pair: drag.candidate, knobs: { [drag.uniform]: drag.shown } } : null);
