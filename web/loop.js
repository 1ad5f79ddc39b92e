// The paint loop: one function, run at every paint the browser offers
// (requestAnimationFrame), that brings the page up to date in this order:
//
//   1. at most one GPU job: a build asked for, a build's verdict taken
//      again, or a knob's drag (building its stand-in, or a new value);
//      one a paint, so that no paint waits behind two compiles;
//   2. the clock and the timeline: the ticks due by now;
//   3. the frame, if anything it shows has changed;
//   4. the readouts (the timeline's, the comparison's numbers), then the
//      profile, when they are due.
//
// Nothing runs while the context is lost or a clip is being recorded (the
// clip draws its own frames). The page's state (state.js) does each step;
// this file only fixes their order.

export function paint(page, nowMs) {
    const s = page.state;
    if (s.lost || s.recording) {
        return;
    }
    page.gpuJob(nowMs);
    page.advance(nowMs);
    page.drawFrame();
    page.showReadout(nowMs);
    page.showComparison(nowMs);
    page.showProfile(nowMs);
    page.report();
}

// Paints at every animation frame from now on.
export function startLoop(page, requestFrame = (f) => requestAnimationFrame(f)) {
    const frame = (nowMs) => {
        paint(page, nowMs);
        requestFrame(frame);
    };
    requestFrame(frame);
}
