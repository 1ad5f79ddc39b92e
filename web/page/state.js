// The page state: its record and the named changes that alone change it.
//
// The record (below, `s`; `page.record` outside) holds the repository's
// sources, the pair in use and a pending build, a knob's drag, the
// comparison with the repository's pair, the picture, the timeline and its
// clock, the pointer, ?still=, whether the context is lost or a clip is
// being recorded, and the counters that the tests read. What is not in it:
// the sources being edited live in the editors, and the knobs' rows in
// ui/knobs.js. The rest of the page asks for changes by name (click, seek,
// edit, turn, rest, compare, pick a picture, lose, restore, ...), and each
// change says what is now out of date in `s.due`: the frame, the readout,
// the comparison's numbers, the profile. The paint loop (loop.js) brings
// those up to date at the next paint, in its order.
//
// The processes have records of their own, each in its own module: a
// build being judged (processes/build.js), a knob's drag (drag.js), the
// comparison (comparison.js), the inspector (inspector.js) and a sweep
// sheet (sweep.js). Each answers in one shape
// (processes/answer.js), and apply() below takes every answer.

import { answerOf, cancelBuild, fallbackBuild, sameTexts, startBuild } from '../processes/build.js';
import { contextRestored, hideComparison, moveSplit, referenceMs, repositoryChanged, showComparison } from '../processes/comparison.js';
import { frameBudgetMs } from '../processes/cost.js';
import { endDrag, restDrag, turnDrag } from '../processes/drag.js';
import { chooseRow, followPair, inspectPixel, stopInspecting } from '../processes/inspector.js';
import { cancelSweep } from '../processes/sweep.js';
import { frameStateOf } from '../program/program.js';
import { initialRecord } from './record.js';
import { click, frameDue, point, seek, togglePlay } from './moments.js';
import { createReport } from './report.js';
import { requestSweep } from './sweep.js';

export { frameDue };

// The editors' texts: the pair being edited.
export const editedTexts = ({ editors }) => ({ vertex: editors.vertex.text, fragment: editors.fragment.text });

// The frame budget while comparing: each pair's frame may cost what the
// other's leaves of it (the whole budget when there is no other).
export function budgets({ record: s }) {
    return { edited: frameBudgetMs - referenceMs(s.comparison), reference: frameBudgetMs - (s.pair ? s.pairMs : 0) };
}

// Each editor shows the diagnostics of its stage.
function markEditors(editors, diagnostics) {
    for (const stage of ['vertex', 'fragment']) {
        editors[stage].mark(diagnostics.filter((d) => d.stage === stage));
    }
}

// Takes a process's answer (processes/answer.js): process is the name of
// its record in `s` ('job', 'drag', 'comparison', 'inspection' or 'sweep').
export function apply(page, process, a) {
    const { record: s, renderer, editors, view, report } = page;
    s[process] = a.record;
    if (a.cost) {
        report.cost(a.cost);
    }
    if (a.use) {
        if (s.pair) {
            renderer.discard(s.pair);
        }
        s.pair = a.use.candidate;
        s.pairMs = a.use.cost.ms;
        if (!renderer.lost) {
            s.pairTexts = a.use.texts; // the last pair known to draw
        }
        s.due.profile = true;
    }
    if (a.frame) {
        frameDue(page);
    }
    if (a.value) {
        ++s.knobValues;
    }
    if (a.inspected) {
        ++s.inspections;
    }
    if (process === 'inspection' && a.record) {
        s.inspectorMs = a.record.ms;
    }
    if (a.build) {
        s.buildWanted = { note: '' };
    }
    s.buildWanted = fallbackBuild(a.finished, s.pair, s.repository) || s.buildWanted; // a draft that does not build
    if (a.finished) {
        ++s.builds;
        if (a.finished.phase !== 'adopted') {
            markEditors(editors, a.finished.diagnostics);
            view.showLog(a.finished.diagnostics);
            if (s.inspection) {
                view.showInspectionStale();
            }
        }
    }
    if (a.message) {
        view.tell(a.message, s.pair !== null);
    }
    if (a.finished) {
        // While the folder's or the repository's pair stands in for edits
        // that do not build, the status says so with their reason.
        const adopted = a.finished.phase === 'adopted';
        s.fallbackShown = adopted ? Boolean(a.finished.fallback) : s.fallbackShown;
        if (s.fallbackShown) {
            view.showFallback(adopted ? a.finished.fallback : a.finished);
        }
    }
    if (a.finished && s.pair === null) {
        report.state('error');
    }
    // A context lost by the GPU job that just ran (the browser gives up on
    // a draw that takes too long): the texts of that job are not built
    // again.
    if (renderer.lost && a.texts) {
        s.fatal = a.texts;
    }
}

// Builds the editors' text (or the texts given) now, in place of any build
// still judged. fallback: the refused build of the editors' texts that a
// build of `what` (the folder's or repository's pair) stands in for; its
// log and marks stay.
export function build(page, note, what = editedTexts(page), fallback = null) {
    const { record: s, renderer, editors, view } = page;
    s.buildWanted = null;
    if (s.drag.phase === 'live') {
        apply(page, 'drag', endDrag(s.drag, renderer)); // its text is the one built now, or stale
    }
    s.job = cancelBuild(s.job, renderer);
    const job = { ...startBuild(renderer, what, note, budgets(page).edited), fallback };
    if (!fallback) {
        view.showAdapted(job.adapted);
        view.showLog([...job.diagnostics, ...job.warnings]);
        if (job.phase !== 'failed') {
            markEditors(editors, job.warnings);
        }
    }
    apply(page, 'job', answerOf(job));
}

// --- named changes ----------------------------------------------------------------------

// A knob turned to { stage, name, value }; its text is rewritten already.
function turn(page, t) {
    page.record.lastTurnMs = page.now();
    apply(page, 'drag', turnDrag(page.record.drag, t, page.record.lastTurnMs, page.renderer));
}

// The comparison as view ('split' or 'difference'), or 'off'; against: a
// sweep sheet's cell ({ texts, label }) in the repository's pair's place.
function compare(page, view, against = null) {
    const { record: s, renderer } = page;
    apply(
        page,
        'comparison',
        view === 'off' ? hideComparison(s.comparison, renderer) : showComparison(s.comparison, view, s.repository, renderer, against),
    );
}

// A sweep sheet of the editors' pair (page/sweep.js's request), in place
// of one still being drawn.
function sweep(page, request) {
    const { record: s, renderer } = page;
    apply(page, 'sweep', cancelSweep(s.sweep, renderer, page.now()));
    apply(page, 'sweep', requestSweep(s, editedTexts(page), request, page.now()));
}

// The repository's files, fetched at the start and by Revert.
function setRepository(page, repository) {
    page.record.repository = { ...repository };
    apply(page, 'comparison', repositoryChanged(page.record.comparison, page.record.repository, page.renderer));
}

// A picture decoded and prepared (files/picture.js). Throws, the picture in
// use kept, when the renderer cannot take it.
function pickPicture(page, prepared) {
    page.renderer.setPicture(prepared.source);
    page.record.picture = prepared.source;
    page.record.due.profile = true;
    frameDue(page);
}

// The context is back and the renderer has made its own objects again: the
// picture and the pair are made again. Programs of the old context are
// dropped, not deleted.
// A pair whose own measurement lost the context is not built again (that
// would lose it again, and again): the last pair that was fast enough is
// built in its place, and the page says why.
function restore(page) {
    const { record: s, renderer, view } = page;
    s.lost = false;
    s.pair = null;
    s.job = null;
    apply(page, 'drag', endDrag(s.drag, renderer, true));
    apply(page, 'comparison', contextRestored(s.comparison));
    apply(page, 'sweep', cancelSweep(s.sweep, renderer, page.now(), true));
    if (s.picture) {
        renderer.setPicture(s.picture);
    }
    s.due.profile = true;
    frameDue(page);
    if (!sameTexts(s.fatal, editedTexts(page))) {
        build(page, view.restoredNote('rebuilt'));
    } else if (s.pairTexts && !sameTexts(s.pairTexts, s.fatal)) {
        build(page, view.restoredNote('last fast pair'), s.pairTexts);
    } else {
        view.sayRestoredUnbuilt();
    }
}

// The page cannot start at all (no WebGL): said elsewhere, and in error.
export function failedToStart(root) {
    createReport(root).state('error');
}

// The inspector (processes/inspector.js): every value at a window pixel of
// the frame on the canvas, for the pair that draws it.
function inspectAt(page, x, y) {
    const s = page.record;
    if (s.pairTexts) {
        const frameState = frameStateOf(s.timeline.ripple, s.pointer);
        apply(page, 'inspection', inspectPixel(s.inspection, page.renderer, s.pairTexts, x, y, frameState, page.now));
    }
}

// After a paint: a new pair drawn is inspected again at the same pixel.
export function followInspection(page) {
    const s = page.record;
    const frameState = s.inspection && s.inspection.frameState;
    apply(page, 'inspection', followPair(s.inspection, page.renderer, s.pairTexts, frameState, page.now));
}

// renderer: gl/render.js's (or a fake); editors: { vertex, fragment } with
// text, and mark(lines); view: ui/view.js's, the page's words and
// readouts; root: the <html> element; still: parseStill's result. Returns
// the page: its record (to read), what the paint loop (loop.js) and the
// clip (clip.js) work with, and its changes by name.
export function createPage({ renderer, editors, view, root, still, now = () => performance.now() }) {
    const page = { record: initialRecord(still), renderer, editors, view, report: createReport(root), now };
    const s = page.record;
    return Object.assign(page, {
        failed: () => page.report.state('error'), // a ?still= not understood, a start that failed
        setRepository: (repository) => setRepository(page, repository),
        // A source of the folder read or written: the text its editor now starts from.
        startFrom: (stage, text, version) => (s.folder[stage] = { text, version }),
        edit: (note = '') => (s.buildWanted = { note }), // the editors' text is to be built
        turn: (t) => turn(page, t),
        rest: () => apply(page, 'drag', restDrag(s.drag, renderer)),
        compare: (view, against) => compare(page, view, against),
        sweep: (request) => sweep(page, request),
        cancelSweep: () => apply(page, 'sweep', cancelSweep(s.sweep, renderer, page.now())),
        moveSplit: (x) => apply(page, 'comparison', moveSplit(s.comparison, x)),
        pickPicture: (prepared) => pickPicture(page, prepared),
        point: (x, y) => point(page, x, y),
        click: () => click(page),
        seek: (k) => seek(page, k),
        step: (ticks) => seek(page, s.timeline.tick + ticks),
        togglePlay: () => togglePlay(page),
        resumed: () => s.clock.reset(), // a tab back: a fresh accumulator, not a burst
        lose() {
            s.lost = true;
            view.sayContextLost();
        },
        restore: () => restore(page),
        inspect: (x, y) => inspectAt(page, x, y),
        choose: (name) => apply(page, 'inspection', chooseRow(s.inspection, renderer, name, page.now)),
        stopInspecting: () => apply(page, 'inspection', stopInspecting(s.inspection, renderer)),
    });
}
