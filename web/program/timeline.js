// The timeline: the ripple counted in the program's ticks since the click,
// played by the clock, paused, stepped and scrubbed.
//
// Tick 0 is the click itself (radius 0, the phase as it was), ticks 1 to 122
// the ripple's frames and tick 123 the one that switches it off, as the
// program's event loop runs them. A ripple's state at any tick follows from
// the click alone, so seeking replays the program's own step from the click
// rather than keeping a history: a scrubbed frame is the frame that the
// program shows after that tick.

import { idleState, lastTick, rippleStep, startRipple } from './program.js';

export function createTimeline() {
    const ripple = idleState();
    let tick = null; // ticks since the last click; null before any click
    let dtAtClick = 0; // the phase that the click left in place
    let paused = false;
    let ticksRun = 0; // ticks the clock has run since the page loaded

    // The ripple's state after tick k of a click that left the phase dt.
    function after(k, dt) {
        const s = { ...idleState(), dt };
        startRipple(s);
        for (let i = 0; i < k; ++i) {
            rippleStep(s);
        }
        return s;
    }

    function replay(k) {
        Object.assign(ripple, after(k, dtAtClick));
        tick = k;
    }

    return {
        ripple,
        get tick() {
            return tick === null ? lastTick : Math.min(tick, lastTick);
        },
        // Whether there was a click: before one, the frame is the program's first.
        get clicked() {
            return tick !== null;
        },
        get ticksRun() {
            return ticksRun;
        },
        get paused() {
            return paused;
        },
        set paused(value) {
            paused = Boolean(value);
        },
        // The clock's ticks while playing; returns whether the frame changed.
        advance(ticks) {
            if (paused || ticks <= 0) {
                return false;
            }
            const wasWarp = ripple.warp;
            for (let i = 0; i < ticks; ++i) {
                rippleStep(ripple);
                if (tick !== null) {
                    ++tick;
                }
            }
            ticksRun += ticks;
            // Idle frames are all alike: only ticks that move the ripple, or
            // switch it off, make a new one.
            return wasWarp || ripple.warp;
        },
        // A click: a new ripple from tick 0, playing or paused.
        click() {
            dtAtClick = ripple.dt;
            startRipple(ripple);
            tick = 0;
        },
        // The ripple's state after tick k of the last click (of a click now,
        // if there was none), the timeline left as it is.
        at: (k) => after(Math.max(0, Math.min(lastTick, Math.round(k))), tick === null ? ripple.dt : dtAtClick),
        // Shows the frame after tick k of the last click (of a click now, if
        // there was none).
        seek(k) {
            if (tick === null) {
                dtAtClick = ripple.dt;
            }
            replay(Math.max(0, Math.min(lastTick, Math.round(k))));
        },
    };
}
