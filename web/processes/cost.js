// The frame budget: what one frame of a newly built pair would cost, found
// out before the pair gets the whole frame.
//
// A browser hands WebGL's work to another process, which draws it in the
// order given. A pair that takes seconds a frame, drawn on the clock, fills
// that queue faster than it drains, and everything after it (the next build,
// Revert, the pointer) waits behind it: the page is held hostage. So a new
// pair first draws growing patches of the frame, each waited for, starting
// with 8 x 8 pixels; the cost a pixel, from the largest patch measured, times
// 800 x 600 is the estimate. Each patch is at most about 16 times the last, so
// even a pair that takes most of a millisecond a pixel costs only a few tens
// of milliseconds to find out. Above the budget the pair is not drawn on the
// clock.

import { screenH, screenW, frameStateAt } from '../program/program.js';

export const frameBudgetMs = 200; // five frames a second still animates

const framePixels = screenW * screenH;
const stages = [
    [1, 1], // the fixed cost of a draw and a read, subtracted from the rest
    [8, 8],
    [32, 32],
    [128, 96],
    [400, 300],
    [screenW, screenH],
];
// A patch whose own cost is below this says too little about the frame;
// one above it is measured well enough.
const reliableMs = 4;
const enoughMs = 25;
// A patch taken to confirm a verdict of "too slow" costs at most this.
const confirmCapMs = 500;
// A single pixel that takes more than this share of the budget is a pair
// too slow for any renderer that draws fewer than framePixels / pixelShare
// (120 000) pixels at once; the verdict is then certain, and no patch of
// hundreds of such pixels is drawn to find out.
const pixelShare = 4;

// The ring's state, where a ripple shades the most: radius 150 at the
// centre, the patch on the ring.
const probeState = frameStateAt(150, screenW / 2, screenH / 2);

// timePatch(w, h, x, y, state) -> milliseconds. Returns { ms, slow, patches },
// the estimated cost of a whole frame, whether it is above the budget, and
// what each patch measured (for the curious and the tests). When a single
// pixel's draw alone takes a quarter of the budget (two in a row, so a
// stall elsewhere does not count) more than a draw of no pixel, the
// verdict is certain and costs no more draws: { slow, certain, pixelMs }.
export function estimateFrameCost(timePatch, budgetMs = frameBudgetMs) {
    // The first draw of a new program also compiles it for the rasterizer
    // (hundreds of milliseconds in SwiftShader): it is not a frame's cost.
    timePatch(1, 1, 550, 300, probeState);
    const fixed = Math.min(timePatch(1, 1, 550, 300, probeState), timePatch(1, 1, 550, 300, probeState));
    if (fixed > budgetMs / pixelShare) {
        // Far more than a draw's own cost, unless the machine is that slow
        // to answer any draw at all (a busy one): the same draw with no
        // pixel in its scissor tells the two apart.
        const pixelMs = fixed - Math.min(timePatch(0, 0, 550, 300, probeState), timePatch(0, 0, 550, 300, probeState));
        if (pixelMs > budgetMs / pixelShare) {
            return { ms: fixed, slow: true, certain: true, pixelMs, patches: [] };
        }
    }
    const patches = [];
    const measure = (i) => {
        const [w, h] = stages[i];
        const x = Math.max(0, Math.min(screenW - w, 550 - (w >> 1)));
        const y = Math.max(0, Math.min(screenH - h, 300 - (h >> 1)));
        const own = Math.max(timePatch(w, h, x, y, probeState) - fixed, 0);
        const ms = (own / (w * h)) * framePixels;
        patches.push({ w, h, own: Math.round(own * 100) / 100, estimate: Math.round(ms * 10) / 10 });
        return { own, ms };
    };
    let estimate = 0;
    let last = 1; // the patch the estimate comes from
    for (let i = 1; i < stages.length; ++i) {
        const m = measure(i);
        estimate = m.ms;
        last = i;
        if (m.ms > budgetMs && m.own >= reliableMs) {
            // A stall elsewhere (another page closing, the compositor) can
            // make one patch look slow; a slow pair is slow every time. So
            // a second patch confirms it: the next size if that stays
            // affordable, else the same one again.
            const next = i + 1 < stages.length && (m.ms * stages[i + 1][0] * stages[i + 1][1]) / framePixels <= confirmCapMs;
            const j = next ? i + 1 : i;
            const again = measure(j);
            if (again.ms > budgetMs) {
                return { ms: Math.min(m.ms, again.ms), slow: true, patches };
            }
            estimate = again.ms;
            last = j;
            i = j;
            if (again.own >= enoughMs) {
                break;
            }
            continue;
        }
        // Measured well enough, or plainly well within the budget.
        if (m.own >= enoughMs || (m.own >= 1 && m.ms < budgetMs / 4)) {
            break;
        }
    }
    // A stall only ever adds to a patch's time, and the estimate of a pair
    // in use sets what a comparison leaves of the budget: one that matters
    // is the lower of two draws of its patch.
    if (estimate > budgetMs / pixelShare && estimate <= budgetMs) {
        estimate = Math.min(estimate, measure(last).ms);
    }
    // The figure the page says is the median of three draws of that patch,
    // so that it holds from one load to the next.
    const said = estimate > budgetMs ? estimate : [estimate, measure(last).ms, measure(last).ms].sort((a, b) => a - b)[1];
    return { ms: said, slow: estimate > budgetMs, patches };
}

export function formatMs(ms) {
    return ms >= 1000 ? `${(ms / 1000).toFixed(1)} s` : `${ms < 10 ? ms.toFixed(1) : Math.round(ms)} ms`;
}

// The budget a pair was judged against, in words: the whole of it, or what
// the repository's pair leaves of it while comparing.
export function budgetText(budgetMs) {
    return budgetMs >= frameBudgetMs
        ? `${frameBudgetMs} ms`
        : `${formatMs(budgetMs)}, what comparing with the repository's pair leaves of ${frameBudgetMs} ms`;
}
