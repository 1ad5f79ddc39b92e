// The comparison: the repository's pair and the edited one (the pair in use,
// or a knob's stand-in while it is dragged) drawn at the same tick and
// pointer, shown as a split (the repository's left of a handle, the edited
// right of it) or as their difference, with the RMS difference and the share
// of pixels changed beside it.
//
//   off ──show──> building ──> shown (split | difference)
//                    └──────> off, refused: the two pairs together cost
//                             more than the frame budget, or the
//                             repository's pair does not build here
//   shown ──the repository's files change (Revert), a lost context──> building
//   building | shown ──hide──> off
//
// The repository's pair, the reference, is built and judged by the build
// process (build.js) with the budget the edited pair leaves, so that a frame
// of both stays within the page's frame budget; while comparing, the edited
// pair's own builds get what the reference leaves (state.js). Once built,
// the reference is kept while the repository's files stand, so showing the
// comparison again costs no build.
//
// A comparison is a plain record; each function takes it (with the renderer,
// or a fake of it, where it may touch the GPU) and returns { compare, ...what
// is now out of date }: frame (the canvas must be drawn again), refused (why
// the comparison does not show: { failed } or { ms, budgetMs }, the
// reference's cost and what the edited pair left of the budget).

import { cancelBuild, finished, sameTexts, startBuild, stepBuild } from './build.js';
import { screenW } from './program.js';

export const hiddenCompare = () => ({ phase: 'off', view: 'split', split: screenW / 2, reference: null, job: null });

function dropReference(compare, renderer) {
    if (compare.reference) {
        renderer.discard(compare.reference.candidate);
    }
    return { ...compare, reference: null };
}

// Shows the comparison as view ('split' or 'difference'); repository: the
// repository's texts. A reference built from them is used at once.
export function showCompare(compare, view, repository, renderer) {
    let c = { ...compare, view };
    if (c.reference && !sameTexts(c.reference.texts, repository)) {
        c = dropReference(c, renderer);
    }
    if (c.reference) {
        return { compare: { ...c, phase: 'shown' }, frame: true };
    }
    return { compare: { ...c, phase: 'building' }, frame: c.phase === 'shown' };
}

export function hideCompare(compare, renderer) {
    return { compare: { ...compare, phase: 'off', job: cancelBuild(compare.job, renderer) }, frame: compare.phase === 'shown' };
}

// The repository's files were fetched again: a reference of other texts
// goes, and is built anew if it is shown.
export function repositoryChanged(compare, repository, renderer) {
    if (!compare.reference || sameTexts(compare.reference.texts, repository)) {
        return { compare, frame: false };
    }
    const c = dropReference(compare, renderer);
    return { compare: { ...c, phase: c.phase === 'shown' ? 'building' : c.phase }, frame: c.phase === 'shown' };
}

// The context is back: the reference and a job of the old one are gone
// without being deleted, and a comparison shown is built again.
export function contextRestored(compare) {
    const phase = compare.phase === 'off' ? 'off' : 'building';
    return { compare: { ...compare, phase, reference: null, job: null }, frame: false };
}

// The split's position in window pixels from the left: the edited pair from
// this column on.
export function moveSplit(compare, x) {
    const split = Math.max(0, Math.min(screenW, Math.round(x)));
    return { compare: { ...compare, split }, frame: compare.phase === 'shown' && compare.view === 'split' && split !== compare.split };
}

function refusalOf(job, budgetMs) {
    return job.phase === 'failed' ? { failed: true } : { ms: job.cost.ms, loop: job.cost.loop, budgetMs };
}

// At a paint while building: the reference's build, or its verdict again
// (one GPU job). budgetMs: what the edited pair leaves of the frame budget.
export function stepCompare(compare, renderer, repository, budgetMs) {
    if (compare.phase !== 'building') {
        return { compare, frame: false };
    }
    const job = compare.job ? stepBuild(compare.job, renderer) : startBuild(renderer, repository, '', budgetMs);
    if (!finished(job)) {
        return { compare: { ...compare, job }, frame: false };
    }
    if (job.phase !== 'adopted') {
        return { compare: { ...compare, phase: 'off', job: null }, frame: false, refused: refusalOf(job, budgetMs) };
    }
    const reference = { candidate: job.candidate, texts: job.texts, ms: job.cost.ms };
    return { compare: { ...compare, phase: 'shown', job: null, reference }, frame: true };
}

// The reference pass while the comparison shows, else null.
export const referenceOf = (compare) => (compare.phase === 'shown' ? compare.reference.candidate : null);

// What the reference takes of the frame budget while a comparison is shown
// or being built.
export const referenceMs = (compare) => (compare.phase !== 'off' && compare.reference ? compare.reference.ms : 0);

// The difference view's brightness for a channel's difference d (0 to 255):
// black where nothing changed; where anything did, at least 48 (a one-step
// change shows), brighter with the square root of the difference, 255 at
// the most. The renderer's difference pass computes the same.
export function shownDifference(d) {
    return d === 0 ? 0 : Math.round(48 + 207 * Math.sqrt((d - 1) / 254));
}

// The numbers beside the comparison, from |edited − repository| per channel
// as RGBA bytes (the renderer's raw difference of the two frames): the
// root-mean-square difference over the red, green and blue channels (0 to
// 255) and the share of pixels where any of them changed (0 to 1).
export function differenceStats(bytes) {
    let sum = 0;
    let changed = 0;
    for (let k = 0; k < bytes.length; k += 4) {
        const r = bytes[k];
        const g = bytes[k + 1];
        const b = bytes[k + 2];
        sum += r * r + g * g + b * b;
        if (r || g || b) {
            ++changed;
        }
    }
    const pixels = bytes.length / 4;
    return { rms: Math.sqrt(sum / (3 * pixels)), changed: changed / pixels, pixels };
}
