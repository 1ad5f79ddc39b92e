// The page's state, and the one module that changes it.
//
// Everything the page shows follows from one object (below, `s`): the
// repository's sources, the pair in use and a pending build, a knob's drag,
// the comparison with the repository's pair, the picture, the timeline, the
// pointer, ?still=, whether the context is lost or a clip is being
// recorded, and the counters that the tests read. The rest of the page asks
// for changes by name (click, seek, edit, turn, rest, compare, pick a
// picture, lose, restore, ...), and each change says what is now out of date
// in `s.due`: the frame, the readout, the comparison's numbers, the profile.
// The paint loop (loop.js) brings those up to date at the next paint, in its
// order.
//
// Three processes have states of their own, each in its own module: a build
// being judged (build.js), a knob's drag (drag.js) and the comparison
// (compare.js). This module holds their records and applies what they
// return; only here are they started.
//
// The frame budget is shared while comparing: the edited pair's builds and
// stand-ins get what the repository's pair leaves of it, and the
// repository's pair what the edited one leaves.
//
// Only this module writes <html data-*>: data-state, data-tick,
// data-ripple-tick, data-frames, data-builds, data-knob-values,
// data-compare, data-comparisons, data-frame-cost, data-frame-cost-patches
// and data-record-seconds.

import { frameBudgetMs } from './budget.js';
import { cancelBuild, finished, sameTexts, startBuild, stepBuild } from './build.js';
import { createClock } from './clock.js';
import {
    contextRestored,
    differenceStats,
    hiddenCompare,
    hideCompare,
    moveSplit,
    referenceMs,
    referenceOf,
    repositoryChanged,
    showCompare,
    stepCompare,
} from './compare.js';
import { endDrag, idleDrag, restDrag, restMs, standInOf, stepDrag, turnDrag } from './drag.js';
import { measureProfile } from './profile.js';
import { frameState, screenH, screenW } from './program.js';
import { recordRipple } from './record.js';
import { createTimeline } from './timeline.js';

// The context every function below works on: { s, renderer, editors, view,
// root, now }.

const texts = ({ editors }) => ({ vertex: editors.vertex.text, fragment: editors.fragment.text });

function frameDue({ s }) {
    s.due.frame = true;
    s.due.readout = true;
}

// What a frame of the edited pair may cost: the whole budget, or what the
// repository's pair leaves of it while comparing.
const editedBudgetMs = ({ s }) => frameBudgetMs - referenceMs(s.compare);

function setData({ root }, key, value) {
    if (root.dataset[key] !== String(value)) {
        root.dataset[key] = String(value);
    }
}

// --- the two processes ------------------------------------------------------------

// What a drag step, turn or rest returned: the frame, a build.
function applyDrag(p, out) {
    p.s.drag = out.drag;
    if (out.frame) {
        frameDue(p);
    }
    if (out.value) {
        ++p.s.knobValues;
    }
    if (out.build) {
        p.s.buildWanted = { note: '' };
    }
}

// What a comparison step or change returned: the frame, a refusal.
function applyCompare(p, out) {
    p.s.compare = out.compare;
    if (out.frame) {
        frameDue(p);
    }
    p.view.showCompare(p.s.compare);
    if (out.refused) {
        p.view.showCompareRefused(out.refused);
    }
}

// A finished build: adopted, refused or failed, said and counted.
function settle(p, job) {
    const { s, renderer, editors } = p;
    s.job = null;
    ++s.builds;
    if (job.phase === 'adopted') {
        if (s.pair) {
            renderer.discard(s.pair);
        }
        s.pair = job.candidate;
        s.pairMs = job.cost.ms;
        if (!renderer.lost) {
            s.pairTexts = job.texts; // the last pair known to draw
        }
        s.due.profile = true;
        frameDue(p);
    }
    p.view.showBuild(job, s.pair !== null);
    if (job.phase === 'failed') {
        editors.vertex.mark(job.failing.vertex);
        editors.fragment.mark(job.failing.fragment);
    }
    if (s.pair === null) {
        setData(p, 'state', 'error');
    }
}

function applyBuild(p, job) {
    if (job.cost) {
        setData(p, 'frameCost', job.cost.ms.toFixed(1));
        setData(p, 'frameCostPatches', JSON.stringify(job.cost.patches));
    }
    if (finished(job)) {
        settle(p, job);
    } else {
        p.s.job = job;
        p.view.showMeasuring(job);
    }
}

// Builds the editors' text (or the texts given) now, in place of any build
// still judged.
function build(p, note, what = texts(p)) {
    const { s, renderer, editors, view } = p;
    s.buildWanted = null;
    if (s.drag.phase === 'live') {
        applyDrag(p, endDrag(s.drag, renderer)); // its text is the one built now, or stale
    }
    s.job = cancelBuild(s.job, renderer);
    const job = startBuild(renderer, what, note, editedBudgetMs(p));
    noteLoss(p, job.texts);
    view.showAdapted(job.adapted);
    const failing = view.showLog(job.log);
    if (job.phase === 'failed') {
        job.failing = failing;
    } else {
        editors.vertex.mark([]);
        editors.fragment.mark([]);
    }
    applyBuild(p, job);
}

// A context lost by the GPU job that just ran (the browser gives up on a draw
// that takes too long): the texts of that job are not built again.
function noteLoss(p, jobTexts) {
    if (p.renderer.lost && jobTexts) {
        p.s.fatal = jobTexts;
    }
}

// --- for the paint loop (loop.js), in its order ---------------------------------------

// At most one GPU job a paint: a build asked for, a verdict again, the
// drag's step (which may build its stand-in), or the comparison's (which
// may build the repository's pair, with what the edited pair leaves of the
// budget).
function gpuJob(p) {
    const { s, renderer } = p;
    if (s.buildWanted) {
        build(p, s.buildWanted.note);
    } else if (s.job) {
        const job = s.job;
        applyBuild(p, stepBuild(job, renderer));
        noteLoss(p, job.texts);
    } else if (s.drag.phase !== 'idle') {
        applyDrag(p, stepDrag(s.drag, renderer, texts(p), p.now, editedBudgetMs(p)));
    } else if (s.compare.phase === 'building') {
        applyCompare(p, stepCompare(s.compare, renderer, s.repository, frameBudgetMs - (s.pair ? s.pairMs : 0)));
    }
}

// The clock's ticks for a paint at nowMs, run on the timeline.
function advance(p, nowMs) {
    const { s } = p;
    const ticks = s.clock.ticksUntil(nowMs / 1000);
    if (!s.still && s.timeline.advance(ticks)) {
        frameDue(p);
    }
}

// The frame, if it is due and there is a picture to draw: the edited pair's
// (a drag's stand-in, or the pair in use), or its comparison with the
// repository's.
function drawFrame(p) {
    const { s } = p;
    if (!s.due.frame || !s.picture) {
        return;
    }
    const edited = standInOf(s.drag) || s.pair;
    const state = frameState(s.timeline.ripple, s.pointer);
    const reference = referenceOf(s.compare);
    if (reference) {
        // The numbers follow the two frames, not the split.
        if (p.renderer.drawComparison(reference, edited, s.compare, state)) {
            s.due.comparison = true;
        }
    } else {
        p.renderer.drawFrame(edited, state);
    }
    s.due.frame = false;
    ++s.frames;
    if (s.pair && !(s.still && s.still.error)) {
        setData(p, 'state', 'ready');
    }
}

// The readout and the scrubber. While a ripple plays they follow ten times a
// second: text and a slider redrawn every frame would cost the page's
// compositing more than the numbers are worth.
function showReadout(p, nowMs) {
    const { s } = p;
    const t = s.timeline;
    p.view.showPlaying(t.paused);
    if (!s.due.readout || (!t.paused && t.ripple.warp && nowMs - s.readoutMs < 100)) {
        return;
    }
    p.view.showReadout(t, s.pointer, Boolean(s.still && !s.still.error));
    s.due.readout = false;
    s.readoutMs = nowMs;
}

// The comparison's numbers, for the frame drawn last. While a ripple plays
// they follow ten times a second, as the readout does: reading a whole
// frame back costs more than numbers no one can read at 60 a second.
function showComparison(p, nowMs) {
    const { s } = p;
    const t = s.timeline;
    if (!s.due.comparison || !referenceOf(s.compare) || (!t.paused && t.ripple.warp && nowMs - s.comparedMs < 100)) {
        return;
    }
    s.due.comparison = false;
    s.comparedMs = nowMs;
    p.view.showComparison(differenceStats(p.renderer.comparisonDifference()));
    ++s.comparisons;
}

// The profile follows the radius while the timeline stands still; while a
// ripple plays, its three passes would slow every frame down, so it waits
// for the pause or the ripple's end. During a knob's drag it waits for the
// hand to rest, so the drag follows the hand.
function showProfile(p, nowMs) {
    const { s } = p;
    const t = s.timeline;
    const dragging = s.drag.phase !== 'idle' || nowMs - s.lastTurnMs < restMs;
    if (!s.due.profile || !s.picture || dragging || (!t.paused && t.ripple.warp)) {
        return;
    }
    s.due.profile = false;
    const timelineRadius = t.ripple.warp && t.ripple.radius > 0;
    const radius = timelineRadius ? t.ripple.radius : 150;
    p.view.showProfile(measureProfile(p.renderer, s.pair, radius), radius, timelineRadius);
}

// What the page's tests wait for, written only when it changes.
function report(p) {
    const { s } = p;
    setData(p, 'tick', s.timeline.ticksRun);
    setData(p, 'rippleTick', s.timeline.tick);
    setData(p, 'frames', s.frames);
    setData(p, 'builds', s.builds);
    setData(p, 'knobValues', s.knobValues);
    setData(p, 'compare', s.compare.phase === 'shown' ? s.compare.view : s.compare.phase);
    setData(p, 'comparisons', s.comparisons);
}

// --- named changes ----------------------------------------------------------------------

// A knob turned to { stage, name, value }; its text is rewritten already.
function turn(p, t) {
    p.s.lastTurnMs = p.now();
    applyDrag(p, turnDrag(p.s.drag, t, p.s.lastTurnMs, p.renderer));
}

// The comparison as view ('split' or 'difference'), or 'off'.
function compare(p, view) {
    const { s, renderer } = p;
    applyCompare(p, view === 'off' ? hideCompare(s.compare, renderer) : showCompare(s.compare, view, s.repository, renderer));
}

// The repository's files, fetched at the start and by Revert.
function setRepository(p, repository) {
    p.s.repository = { ...repository };
    applyCompare(p, repositoryChanged(p.s.compare, p.s.repository, p.renderer));
}

// A picture decoded and prepared (picture.js). Throws, the picture in use
// kept, when the renderer cannot take it.
function pickPicture(p, prepared) {
    p.renderer.setPicture(prepared.source);
    p.s.picture = prepared.source;
    p.s.due.profile = true;
    frameDue(p);
}

// The pointer over the picture, in window pixels from the top left.
function point(p, x, y) {
    Object.assign(p.s.pointer, { x, y, seen: true });
    if (p.s.timeline.paused) {
        frameDue(p);
    }
}

// A ripple at the pointer (its last position; the centre before any),
// played from tick 0 whether or not the timeline was paused.
function click(p) {
    const { s } = p;
    if (!s.pointer.seen) {
        Object.assign(s.pointer, { x: screenW / 2, y: screenH / 2 });
    }
    s.timeline.click();
    s.timeline.paused = false;
    s.clock.reset();
    s.due.profile = true;
    frameDue(p);
}

function seek(p, k) {
    p.s.timeline.paused = true;
    p.s.timeline.seek(k);
    p.s.due.profile = true;
    frameDue(p);
}

function togglePlay(p) {
    p.s.timeline.paused = !p.s.timeline.paused;
    p.s.clock.reset();
    frameDue(p);
}

// The context is back and the device has made its own objects again: the
// picture and the pair are made again. Programs of the old context are
// dropped, not deleted.
// A pair whose own measurement lost the context is not built again (that
// would lose it again, and again): the last pair that was fast enough is
// built in its place, and the page says why.
function restore(p) {
    const { s, renderer } = p;
    s.lost = false;
    s.pair = null;
    s.job = null;
    s.drag = endDrag(s.drag, renderer, true).drag;
    applyCompare(p, contextRestored(s.compare));
    if (s.picture) {
        renderer.setPicture(s.picture);
    }
    s.due.profile = true;
    frameDue(p);
    const back = 'The WebGL context was lost and is back: the picture and the frame made again, ';
    if (!sameTexts(s.fatal, texts(p))) {
        build(p, `${back}the pair `);
    } else if (s.pairTexts && !sameTexts(s.pairTexts, s.fatal)) {
        build(
            p,
            `${back}but not the edited pair: measuring it cost the browser its context, so it is not built again (edit it, or Revert). The last pair that was fast enough is `,
            s.pairTexts,
        );
    } else {
        p.view.say(
            'status',
            `${back}but not this pair: measuring it cost the browser its context, so it is not built again. Edit it, or Revert.`,
            true,
        );
    }
}

// Records one ripple at the pointer as a clip (record.js). Resolves to
// { clip, seconds }, or null when there is nothing to record.
async function record(p, onProgress) {
    const { s, renderer } = p;
    if (s.recording || !s.pair || !s.picture) {
        return null;
    }
    if (s.lost || renderer.lost) {
        throw new Error('the WebGL context is lost, so there is no frame to record; record again once the frame is back');
    }
    if (s.drag.phase !== 'idle') {
        // A clip of the text, not of a stand-in.
        applyDrag(p, endDrag(s.drag, renderer));
        build(p, '');
    }
    s.recording = true;
    const start = p.now();
    const at = s.pointer.seen ? { x: s.pointer.x, y: s.pointer.y } : { x: screenW / 2, y: screenH / 2 };
    try {
        const draw = (state) => {
            // A frame drawn on a lost context is black: no clip rather than a wrong one.
            if (renderer.lost) {
                throw new Error('the WebGL context was lost while recording; record again once the frame is back');
            }
            renderer.drawFrame(s.pair, state);
        };
        const clip = await recordRipple(p.view.canvas, draw, at, onProgress);
        const seconds = (p.now() - start) / 1000;
        setData(p, 'recordSeconds', seconds.toFixed(2));
        return { clip, seconds };
    } finally {
        s.recording = false;
        frameDue(p);
    }
}

// The page cannot start at all (no WebGL): said elsewhere, and in error.
export function failedToStart(root) {
    root.dataset.state = 'error';
}

function initialState(still) {
    const s = {
        repository: { vertex: '', fragment: '' },
        pair: null, // the built pair in use (a located program), null before one builds
        pairTexts: null, // the sources of the last pair known to draw
        fatal: null, // sources whose measurement lost the context: never built again
        job: null, // a build whose cost is being judged (build.js)
        buildWanted: null, // { note }: a build asked for, run at the next paint
        drag: idleDrag(), // a knob's drag (drag.js)
        pairMs: 0, // what a frame of the pair in use costs, as its build estimated
        compare: hiddenCompare(), // the comparison with the repository's pair (compare.js)
        lastTurnMs: -Infinity,
        picture: null, // the prepared picture in use, kept for a lost context
        timeline: createTimeline(),
        clock: createClock(),
        pointer: { x: 0, y: 0, seen: false },
        still,
        lost: false,
        recording: false,
        frames: 0,
        builds: 0,
        knobValues: 0, // values of a dragged knob drawn through its stand-in
        comparisons: 0, // the comparison's numbers worked out
        due: { frame: true, readout: true, profile: true, comparison: false },
        readoutMs: -Infinity,
        comparedMs: -Infinity,
    };
    if (still && !still.error) {
        Object.assign(s.timeline.ripple, { radius: still.radius, speed: 0, dt: still.dt, warp: still.warp });
        Object.assign(s.pointer, { x: still.mouseX, y: still.mouseY, seen: true });
        s.timeline.paused = true;
    }
    return s;
}

// renderer: render.js's (or a fake); editors: { vertex, fragment } with
// text, and mark(lines); view: view.js's, the page's words and readouts;
// root: the <html> element; still: parseStill's result. Returns the page:
// its state (to read) and its changes by name.
export function createPage({ renderer, editors, view, root, still, now = () => performance.now() }) {
    const p = { s: initialState(still), renderer, editors, view, root, now };
    return {
        state: p.s,
        // For the paint loop.
        gpuJob: () => gpuJob(p),
        advance: (nowMs) => advance(p, nowMs),
        drawFrame: () => drawFrame(p),
        showReadout: (nowMs) => showReadout(p, nowMs),
        showComparison: (nowMs) => showComparison(p, nowMs),
        showProfile: (nowMs) => showProfile(p, nowMs),
        report: () => report(p),
        // Changes by name.
        failed: () => setData(p, 'state', 'error'), // a ?still= not understood, a start that failed
        setRepository: (repository) => setRepository(p, repository),
        edit: (note = '') => (p.s.buildWanted = { note }), // the editors' text is to be built
        turn: (t) => turn(p, t),
        rest: () => applyDrag(p, restDrag(p.s.drag, renderer)),
        compare: (view) => compare(p, view),
        moveSplit: (x) => applyCompare(p, moveSplit(p.s.compare, x)),
        pickPicture: (prepared) => pickPicture(p, prepared),
        point: (x, y) => point(p, x, y),
        click: () => click(p),
        seek: (k) => seek(p, k),
        step: (ticks) => seek(p, p.s.timeline.tick + ticks),
        togglePlay: () => togglePlay(p),
        resumed: () => p.s.clock.reset(), // a tab back: a fresh accumulator, not a burst
        lose() {
            p.s.lost = true;
            view.say('status', 'The WebGL context was lost; waiting for the browser to give it back…', true);
        },
        restore: () => restore(p),
        record: (onProgress) => record(p, onProgress),
    };
}
