// The page's ripple clock without a browser: the program's timeline, the
// buttons, and the same ripple length at any refresh rate.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createClock, idleState, rippleStep, startRipple, startsRipple } from '../../web/ripple.js';

test('the ripple follows the program timeline tick by tick', () => {
    const s = idleState();
    startRipple(s);
    const after = {};
    for (let tick = 1; tick <= 124; ++tick) {
        rippleStep(s);
        after[tick] = { ...s };
    }
    const pi = Math.PI;
    assert.deepEqual(after[1], { radius: 5, speed: 5, dt: Math.fround(pi / 30), warp: true });
    assert.deepEqual(after[60], { radius: 300, speed: 5, dt: Math.fround(2 * pi), warp: true });
    assert.deepEqual(after[61], { radius: 305, speed: -5, dt: Math.fround((61 * pi) / 30), warp: true });
    assert.deepEqual(after[62], { radius: 300, speed: -5, dt: Math.fround(2 * pi), warp: true });
    assert.deepEqual(after[122], { radius: 0, speed: -5, dt: 0, warp: true });
    assert.deepEqual(after[123], idleState());
    assert.deepEqual(after[124], idleState());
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

for (const hz of [30, 60, 144]) {
    test(`a ripple lasts 123 ticks, about 2.05 s, on a ${hz} Hz display`, () => {
        const seconds = rippleSeconds(hz);
        assert.ok(seconds >= 123 / 60 - 1e-9 && seconds < 123 / 60 + 1 / hz, `${seconds} s`);
    });
}

test('a long pause does not replay the missed ticks', () => {
    const clock = createClock();
    clock.ticksUntil(0);
    const ticks = clock.ticksUntil(300); // five minutes in a hidden tab
    assert.ok(ticks > 0 && ticks <= 15, `${ticks} ticks`);
    assert.equal(clock.ticksUntil(300 + 1 / 60), 1, 'then the regular pace');
});
