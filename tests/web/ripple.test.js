// The page's ripple clock without a browser: the program's timeline, the
// buttons, and the same ripple length at any refresh rate.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { repo } from '../../testkit/browser.js';
import { createClock } from '../../web/program/clock.js';
import { idleState, rippleStep, startRipple, startsRipple } from '../../web/program/program.js';

// The table that the program's loop tests read too.
async function timeline() {
    const text = await readFile(path.join(repo, 'tests/fixtures/timeline.txt'), 'utf8');
    return text
        .split('\n')
        .filter((line) => line.trim() && !line.startsWith('#'))
        .map((line) => {
            const [tick, radius, speed, thirtieths, warp] = line.trim().split(/\s+/).map(Number);
            return { tick, radius, speed, dt: Math.fround((thirtieths * Math.PI) / 30), warp: warp === 1 };
        });
}

test('the ripple follows the program timeline tick by tick', async () => {
    const rows = await timeline();
    assert.ok(rows.length >= 9, 'tests/fixtures/timeline.txt is missing or cut');
    const s = idleState();
    startRipple(s);
    let done = 0;
    for (const row of rows) {
        for (; done < row.tick; ++done) {
            rippleStep(s);
        }
        const { tick, ...want } = row;
        assert.deepEqual({ ...s }, want, `tick ${tick}`);
    }
});

test('a click while shrinking restarts the ripple from 0', () => {
    const s = { radius: 200, speed: -5, dt: 4, warp: true };
    startRipple(s);
    assert.deepEqual(s, { radius: 0, speed: 5, dt: 4, warp: true }, 'the phase waits for the tick');
    rippleStep(s);
    assert.equal(s.radius, 5);
    assert.equal(s.speed, 5);
});

test('left, middle and forward start a ripple; right and back do not', () => {
    // MouseEvent.button: 0 left, 1 middle, 2 right, 3 back, 4 forward.
    assert.deepEqual([0, 1, 2, 3, 4, 5].map(startsRipple), [true, true, false, false, true, false]);
});

// Paints at `hz` from a click at time 1 s; seconds until the ripple is off.
function rippleSeconds(hz) {
    const clock = createClock();
    const s = idleState();
    clock.ticksUntil(1);
    startRipple(s);
    for (let frame = 1; frame < 10 * hz; ++frame) {
        const now = 1 + frame / hz;
        for (let n = clock.ticksUntil(now); n > 0; --n) {
            rippleStep(s);
        }
        if (!s.warp) {
            return now - 1;
        }
    }
    return Infinity;
}

// A tick runs at the paint nearest its time: at most half a tick early, and
// no later than the paint after it.
for (const hz of [30, 60, 144]) {
    test(`a ripple lasts 123 ticks, about 2.05 s, on a ${hz} Hz display`, () => {
        const seconds = rippleSeconds(hz);
        assert.ok(seconds >= (123 - 0.5) / 60 - 1e-9 && seconds < 123 / 60 + 1 / hz, `${seconds} s`);
    });
}

test('every paint of a 60 Hz display runs one tick, though the browser rounds its time to 0.1 ms', () => {
    const clock = createClock();
    const ticks = [];
    for (let frame = 0; frame <= 600; ++frame) {
        const ms = Math.round((1000 + (frame * 1000) / 60) * 10) / 10;
        ticks.push(clock.ticksUntil(ms / 1000));
    }
    assert.deepEqual(ticks.slice(1), Array(600).fill(1));
});

test('a long pause does not replay the missed ticks', () => {
    const clock = createClock();
    clock.ticksUntil(0);
    const ticks = clock.ticksUntil(300); // five minutes in a hidden tab
    assert.ok(ticks > 0 && ticks <= 15, `${ticks} ticks`);
    assert.equal(clock.ticksUntil(300 + 1 / 60), 1, 'then the regular pace');
});
