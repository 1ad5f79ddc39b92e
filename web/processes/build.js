// The build process: a new pair, built from the editors' text, has its
// frame's cost judged before it gets the canvas.
//
//   start ──> failed                     (it did not compile or link)
//        ├──> refused                    (a loop runs more times a pixel
//        │                                than any frame affords: unseen)
//        └──> measuring ──> adopted      (within the frame budget)
//               │  ^   └──> refused      (too slow, three verdicts in a row)
//               └──┘ waiting: a verdict of "too slow" is taken again two
//                    paints later, up to three times, since a stall
//                    elsewhere in the browser (a page closing, the
//                    compositor) can make a fast pair look slow once; a
//                    slow pair is slow every time. A pixel that alone takes
//                    longer than the budget is a certain verdict: refused
//                    at once.
//
// A job is a plain record; each function takes the job and the renderer
// (render.js, or a fake of it in the tests) and returns the next job. Every
// call runs at most one GPU job: the build with its first verdict, or one
// verdict again. answerOf says what a job means for the page (answer.js):
// putting an adopted pair in use is the page state's business.

import { estimateFrameCost, frameBudgetMs } from './cost.js';
import { tooManyRuns } from '../glsl/check/index.js';
import { read } from '../glsl/reader.js';
import { answer } from './answer.js';
import { refusalDiagnostics } from './refusal.js';

export const verdicts = 3;

// The fragment source's heaviest loop where it runs more than any frame
// affords, or null.
const loopTooHeavy = (text) => tooManyRuns(read(text));
export const verdictWaitPaints = 2;

// Whether a verdict of "too slow" is judged again (verdictWaitPaints
// later): one that is not certain, up to `verdicts` times in all. A stall
// elsewhere in the browser can make a fast pair look slow once; a slow one
// is slow every time. The one rule for a build, a sheet's corner and a
// sheet's build of a value.
export const judgeAgain = (cost, attempts) => cost.slow && !cost.certain && attempts < verdicts;

// The budget's estimate of a frame of a built candidate, judged against
// budgetMs (less than the whole budget while another pair shares the frame);
// knobs: a stand-in's { uniform: value } to measure it at.
export function frameCostOf(renderer, candidate, budgetMs = frameBudgetMs, knobs = undefined) {
    return estimateFrameCost((w, h, x, y, state) => renderer.timePatch(candidate, w, h, x, y, { ...state, knobs }), budgetMs);
}

function judge(job, renderer) {
    const cost = frameCostOf(renderer, job.candidate, job.budgetMs);
    const attempts = job.attempts + 1;
    if (judgeAgain(cost, attempts)) {
        return { ...job, phase: 'measuring', attempts, wait: verdictWaitPaints, cost };
    }
    if (cost.slow) {
        renderer.discard(job.candidate);
        const refused = { ...job, phase: 'refused', attempts, wait: 0, cost, candidate: null };
        return { ...refused, diagnostics: refusalDiagnostics(refused) };
    }
    return { ...job, phase: 'adopted', attempts, wait: 0, cost };
}

// Builds texts { vertex, fragment } and takes the first verdict. note: words
// that go before the outcome in the page's status; budgetMs: what a frame of
// this pair may cost (the whole budget, or what a comparison leaves).
export function startBuild(renderer, texts, note = '', budgetMs = frameBudgetMs) {
    // A loop that runs more than any frame can afford is refused before
    // anything is built or drawn: one pixel of it could hold the page.
    const loop = loopTooHeavy(texts.fragment);
    if (loop) {
        const cost = { slow: true, certain: true, loop, ms: Infinity, patches: [] };
        const refused = {
            phase: 'refused',
            note,
            texts,
            adapted: null,
            candidate: null,
            attempts: 0,
            wait: 0,
            cost,
            budgetMs,
            warnings: [],
        };
        return { ...refused, diagnostics: refusalDiagnostics(refused) };
    }
    const result = renderer.build(texts.vertex, texts.fragment);
    const job = {
        phase: 'failed',
        note,
        texts,
        diagnostics: result.diagnostics,
        warnings: result.warnings || [],
        adapted: result.adapted,
        candidate: null,
        attempts: 0,
        wait: 0,
        cost: null,
        budgetMs,
    };
    if (!result.ok) {
        return job;
    }
    return judge({ ...job, phase: 'measuring', candidate: result.candidate }, renderer);
}

// At a paint while measuring: one paint less to wait, or the verdict again.
export function stepBuild(job, renderer) {
    if (job.phase !== 'measuring') {
        return job;
    }
    if (job.wait > 1) {
        return { ...job, wait: job.wait - 1 };
    }
    return judge(job, renderer);
}

// A job given up (a newer build, a lost context): its candidate goes.
export function cancelBuild(job, renderer) {
    if (job && job.phase === 'measuring') {
        renderer.discard(job.candidate);
    }
    return null;
}

export const finished = (job) => job !== null && job.phase !== 'measuring';

// A job as the page takes it: while measuring, the job to keep and its
// verdict so far; once finished, no job, the outcome said and counted, and
// an adopted pair put in use.
export function answerOf(job) {
    const { cost, texts } = job;
    if (!finished(job)) {
        return answer(job, { message: { measuring: job }, cost, texts });
    }
    const adopted = job.phase === 'adopted';
    return answer(null, {
        frame: adopted,
        use: adopted ? { candidate: job.candidate, cost, texts } : null,
        finished: job,
        message: { built: job },
        cost,
        texts,
    });
}

// A refused build of the edited texts with no pair in use (a draft that
// does not build, at the start): the build wanted meanwhile, of the
// folder's or the repository's pair (its `fallback` the refused job, whose
// refusal stays said), or null.
export function fallbackBuild(finished, pairInUse, repository) {
    const wanted = finished && finished.phase !== 'adopted' && !finished.fallback && !pairInUse && repository.fragment !== '';
    return wanted && !sameTexts(finished.texts, repository) ? { note: '', texts: { ...repository }, fallback: finished } : null;
}

// Whether two { vertex, fragment } texts (either may be null) are the same pair.
export const sameTexts = (a, b) => Boolean(a && b) && a.vertex === b.vertex && a.fragment === b.fragment;
