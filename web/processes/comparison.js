// The comparison: the repository's pair and the edited one (the pair in use,
// or a knob's stand-in while it is dragged) drawn at the same tick and
// pointer, shown as a split (the repository's left of a handle, the edited
// right of it) or as their difference, with the RMS difference and the share
// of pixels changed beside it. A sweep sheet's cell can take the
// repository's place (its texts and its label in `against`).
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
// pair's own builds get what the reference leaves (page/state.js's
// budgets). Once built, the reference is kept while the repository's files
// stand, so showing the comparison again costs no build.
//
// A comparison is a plain record; each function takes it (with the renderer,
// or a fake of it, where it may touch the GPU) and returns an answer
// (answer.js): the record, frame, and a message { comparison: record,
// refused } for the page to show, refused saying why the comparison does
// not show ({ failed } or { ms, loop, budgetMs }: the reference's cost and
// what the edited pair left of the budget).

import { cancelBuild, finished, sameTexts, startBuild, stepBuild } from './build.js';
import { screenW } from '../program/program.js';
import { answer } from './answer.js';

// Every answer carries the record for the page to show.
const said = (comparison, { frame = false, refused = null } = {}) => answer(comparison, { frame, message: { comparison, refused } });

export const hiddenComparison = () => ({ phase: 'off', view: 'split', split: screenW / 2, reference: null, job: null, against: null });

// The texts compared with: a sweep sheet's cell where one was asked for
// (against: { texts, label }), else the repository's.
const wantedTexts = (comparison, repository) => (comparison.against ? comparison.against.texts : repository);

function dropReference(comparison, renderer) {
    if (comparison.reference) {
        renderer.discard(comparison.reference.candidate);
    }
    return { ...comparison, reference: null };
}

// Shows the comparison as view ('split' or 'difference'); repository: the
// repository's texts; against: another pair to compare with in their place
// ({ texts, label }: a sweep sheet's cell), or null. A reference built from
// the texts compared with is used at once.
export function showComparison(comparison, view, repository, renderer, against = null) {
    let c = { ...comparison, view, against };
    const wanted = wantedTexts(c, repository);
    if (c.job && !sameTexts(c.job.texts, wanted)) {
        c.job = cancelBuild(c.job, renderer);
    }
    if (c.reference && !sameTexts(c.reference.texts, wanted)) {
        c = dropReference(c, renderer);
    }
    if (c.reference) {
        return said({ ...c, phase: 'shown' }, { frame: true });
    }
    return said({ ...c, phase: 'building' }, { frame: c.phase === 'shown' });
}

export function hideComparison(comparison, renderer) {
    return said({ ...comparison, phase: 'off', job: cancelBuild(comparison.job, renderer) }, { frame: comparison.phase === 'shown' });
}

// The repository's files were fetched again: a reference of other texts
// goes, and is built anew if it is shown.
export function repositoryChanged(comparison, repository, renderer) {
    if (comparison.against || !comparison.reference || sameTexts(comparison.reference.texts, repository)) {
        return said(comparison);
    }
    const c = dropReference(comparison, renderer);
    return said({ ...c, phase: c.phase === 'shown' ? 'building' : c.phase }, { frame: c.phase === 'shown' });
}

// The context is back: the reference and a job of the old one are gone
// without being deleted, and a comparison shown is built again.
export function contextRestored(comparison) {
    const phase = comparison.phase === 'off' ? 'off' : 'building';
    return said({ ...comparison, phase, reference: null, job: null });
}

// The split's position in window pixels from the left: the edited pair from
// this column on.
export function moveSplit(comparison, x) {
    const split = Math.max(0, Math.min(screenW, Math.round(x)));
    return said(
        { ...comparison, split },
        { frame: comparison.phase === 'shown' && comparison.view === 'split' && split !== comparison.split },
    );
}

function refusalOf(job, budgetMs) {
    return job.phase === 'failed' ? { failed: true } : { ms: job.cost.ms, loop: job.cost.loop, budgetMs };
}

// At a paint while building: the reference's build, or its verdict again
// (one GPU job). budgetMs: what the edited pair leaves of the frame budget.
export function stepComparison(comparison, renderer, repository, budgetMs) {
    if (comparison.phase !== 'building') {
        return said(comparison);
    }
    const job = comparison.job
        ? stepBuild(comparison.job, renderer)
        : startBuild(renderer, wantedTexts(comparison, repository), '', budgetMs);
    if (!finished(job)) {
        return said({ ...comparison, job });
    }
    if (job.phase !== 'adopted') {
        return said({ ...comparison, phase: 'off', job: null }, { refused: refusalOf(job, budgetMs) });
    }
    const reference = { candidate: job.candidate, texts: job.texts, ms: job.cost.ms };
    return said({ ...comparison, phase: 'shown', job: null, reference }, { frame: true });
}

// The reference pass while the comparison shows, else null.
export const referenceOf = (comparison) => (comparison.phase === 'shown' ? comparison.reference.candidate : null);

// What the reference takes of the frame budget while a comparison is shown
// or being built.
export const referenceMs = (comparison) => (comparison.phase !== 'off' && comparison.reference ? comparison.reference.ms : 0);
