// The paint loop: one function, run at every paint the browser offers
// (requestAnimationFrame), that brings the page up to date in this order:
//
//   1. at most one GPU job: a build asked for, a build's verdict taken
//      again, a knob's drag (building its stand-in, or a new value), the
//      comparison's (building the repository's pair, or its verdict
//      again), or a sweep sheet's (its start, once no build is under way;
//      a step of preparing it, or a slice of its cells); one a paint, so
//      that no paint waits behind two compiles;
//   2. the clock and the timeline: the ticks due by now;
//   3. the frame, if anything it shows has changed;
//   4. the readouts (the timeline's, the comparison's numbers), then the
//      profile, when they are due;
//   5. the report on <html data-*>.
//
// Nothing runs while the context is lost or a clip is being recorded (the
// clip draws its own frames). Each step reads and changes the page state
// (state.js) through its record and apply().

import { measureProfile } from '../gl/profile.js';
import { stepBuild, answerOf } from '../processes/build.js';
import { referenceOf, stepComparison } from '../processes/comparison.js';
import { differenceStats } from '../processes/difference.js';
import { restMs, standInOf, stepDrag } from '../processes/drag.js';
import { stepSweep, sweeping } from '../processes/sweep.js';
import { frameStateOf } from '../program/program.js';
import { apply, budgets, build, editedTexts, followInspection, frameDue } from './state.js';
import { requestSweep } from './sweep.js';

// While a ripple plays, the readouts follow ten times a second: text and a
// slider redrawn every frame, or a whole frame read back for the
// comparison's numbers, would cost more than numbers no one reads at 60 a
// second.
const readoutEveryMs = 100;
const playing = (t) => !t.paused && t.ripple.warp;

function gpuJob(page) {
    const { record: s, renderer, editors } = page;
    if (s.buildWanted) {
        // Not while either editor's typing has yet to pause: an edit of both
        // at once (a script's, a test's) pauses in each, and is one build,
        // which the later pause asks for again.
        if (!editors.vertex.typing && !editors.fragment.typing) {
            build(page, s.buildWanted.note, s.buildWanted.texts, s.buildWanted.fallback);
        }
    } else if (s.job) {
        apply(page, 'job', answerOf(stepBuild(s.job, renderer)));
    } else if (s.drag.phase !== 'idle') {
        apply(page, 'drag', stepDrag(s.drag, renderer, editedTexts(page), page.now, budgets(page).edited));
    } else if (s.comparison.phase === 'building') {
        apply(page, 'comparison', stepComparison(s.comparison, renderer, s.repository, budgets(page).reference));
    } else if (s.sweep.phase === 'waiting') {
        apply(page, 'sweep', requestSweep(s, editedTexts(page), s.sweep.request, page.now()));
    } else if (sweeping(s.sweep)) {
        // Typing first: the sheet's share of a paint waits while either
        // editor's typing has yet to pause.
        if (editors.vertex.typing || editors.fragment.typing) {
            ++s.sheetYields;
        } else {
            apply(page, 'sweep', stepSweep(s.sweep, renderer, page.now));
        }
    }
}

// The clock's ticks for a paint at nowMs, run on the timeline.
function advance(page, nowMs) {
    const s = page.record;
    const ticks = s.clock.ticksUntil(nowMs / 1000);
    if (!s.still && s.timeline.advance(ticks)) {
        frameDue(page);
    }
}

// The frame, if it is due and there is a picture to draw: the edited pair's
// (a drag's stand-in, or the pair in use), or its comparison with the
// repository's.
function drawFrame(page) {
    const s = page.record;
    if (!s.due.frame || !s.picture) {
        return;
    }
    const standIn = standInOf(s.drag);
    const edited = standIn ? standIn.pair : s.pair;
    const frameState = { ...frameStateOf(s.timeline.ripple, s.pointer), knobs: standIn?.knobs };
    const reference = referenceOf(s.comparison);
    if (reference) {
        // The numbers follow the two frames, not the split.
        if (page.renderer.drawCompared(reference, edited, s.comparison, frameState)) {
            s.due.comparison = true;
        }
    } else {
        page.renderer.drawFrame(edited, frameState);
    }
    s.due.frame = false;
    ++s.frames;
    if (s.pair && !(s.still && s.still.error)) {
        page.report.state('ready');
    }
}

// The readout and the scrubber.
function showReadout(page, nowMs) {
    const s = page.record;
    const t = s.timeline;
    page.view.showPlaying(t.paused);
    if (!s.due.readout || (playing(t) && nowMs - s.readoutMs < readoutEveryMs)) {
        return;
    }
    page.view.showReadout(t, s.pointer, Boolean(s.still && !s.still.error));
    s.due.readout = false;
    s.readoutMs = nowMs;
}

// The comparison's numbers, for the frame drawn last.
function showComparisonNumbers(page, nowMs) {
    const s = page.record;
    if (!s.due.comparison || !referenceOf(s.comparison) || (playing(s.timeline) && nowMs - s.comparedMs < readoutEveryMs)) {
        return;
    }
    s.due.comparison = false;
    s.comparedMs = nowMs;
    page.view.showComparisonNumbers(differenceStats(page.renderer.readDifference()));
    ++s.comparisons;
}

// The profile follows the radius while the timeline stands still; while a
// ripple plays, its three passes would slow every frame down, so it waits
// for the pause or the ripple's end. During a knob's drag it waits for the
// hand to rest, so the drag follows the hand.
function showProfile(page, nowMs) {
    const s = page.record;
    const t = s.timeline;
    const dragging = s.drag.phase !== 'idle' || nowMs - s.lastTurnMs < restMs;
    if (!s.due.profile || !s.picture || dragging || playing(t)) {
        return;
    }
    s.due.profile = false;
    const timelineRadius = t.ripple.warp && t.ripple.radius > 0;
    const radius = timelineRadius ? t.ripple.radius : 150;
    page.view.showProfile(measureProfile(page.renderer, s.pair, radius), radius, timelineRadius);
}

export function paint(page, nowMs) {
    const s = page.record;
    if (s.lost || s.recording) {
        return;
    }
    gpuJob(page);
    advance(page, nowMs);
    drawFrame(page);
    followInspection(page);
    showReadout(page, nowMs);
    showComparisonNumbers(page, nowMs);
    showProfile(page, nowMs);
    page.report.paint(s);
}

// Paints at every animation frame from now on.
export function startLoop(page, requestFrame = (f) => requestAnimationFrame(f)) {
    // The next paint is asked for whatever this one meets: the last line of
    // defence, where a fault in one paint is reported (the status line, the
    // console, data-faults) and the page goes on answering.
    const frame = (nowMs) => {
        try {
            paint(page, nowMs);
        } catch (error) {
            page.report.fault();
            page.view.say('status', `the page met a fault and goes on: ${error.message}`, true);
            console.error(error);
        } finally {
            requestFrame(frame);
        }
    };
    requestFrame(frame);
}
