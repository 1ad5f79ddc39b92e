// The ripple clock: the desktop program's 60 Hz tick, driven from
// requestAnimationFrame.
//
// The program advances the ripple once per timer tick, 60 a second. A
// browser paints at the display's own rate (30, 60, 144 Hz ...), so the page
// keeps a time accumulator and each paint runs the fixed steps due by then,
// to the nearest tick (see createClock): a ripple lasts 123 ticks, about
// 2.05 s, at any refresh rate. The accumulator is capped, so a tab that was
// hidden for minutes resumes where it was instead of replaying every tick
// it missed.

import { tickSeconds } from './program.js';

const maxBacklogSeconds = 0.25; // 15 ticks

// Returns how many ticks to run for a frame painted at `nowSeconds`: the
// ticks due by then, to the nearest. Not the whole ticks passed: a 60 Hz
// display paints every 16.67 ms, but the browser rounds the paint's time to
// 0.1 ms, so the time since the last paint is as often a hair under one tick
// as over it. Counting whole ticks then runs none at one paint and two at
// the next, and a third of the paints show no new frame. To the nearest, a
// paint runs one tick at 60 Hz whatever the rounding, and a tick runs at
// most half a tick early; over a ripple the count keeps to the clock.
export function createClock() {
    let last = null;
    let backlog = 0; // seconds of ticks due, between -1/120 and the cap
    return {
        ticksUntil(nowSeconds) {
            if (last !== null) {
                backlog = Math.min(backlog + (nowSeconds - last), maxBacklogSeconds);
            }
            last = nowSeconds;
            const ticks = Math.max(0, Math.round(backlog / tickSeconds));
            backlog -= ticks * tickSeconds;
            return ticks;
        },
        reset() {
            last = null;
            backlog = 0;
        },
    };
}
