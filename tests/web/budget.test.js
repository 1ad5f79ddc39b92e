// The frame budget without a browser: a pair's cost found from patches,
// cheaply for a very slow pair, and not fooled by one stalled patch.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { estimateFrameCost, frameBudgetMs } from '../../web/budget.js';

// A pair that costs `perPixel` ms a pixel after a fixed 1 ms a draw; stalls
// adds 300 ms to the draws it names (counted from 1). Records what it spent.
function pair(perPixel, stalls = []) {
    let draws = 0;
    const spent = { ms: 0 };
    const timePatch = (w, h) => {
        ++draws;
        const ms = 1 + w * h * perPixel + (stalls.includes(draws) ? 300 : 0);
        spent.ms += ms;
        return ms;
    };
    return { timePatch, spent };
}

test('the estimate is the cost of a whole frame', () => {
    for (const perPixel of [2e-5, 1.5e-4]) {
        const { timePatch } = pair(perPixel);
        const cost = estimateFrameCost(timePatch);
        assert.ok(Math.abs(cost.ms - perPixel * 480000) < 0.05 * perPixel * 480000, `${cost.ms}`);
        assert.equal(cost.slow, perPixel * 480000 > frameBudgetMs);
    }
});

test('a very slow pair is found out for a few tens of milliseconds', () => {
    const { timePatch, spent } = pair(0.7); // 0.7 ms a pixel: 336 s a frame
    const cost = estimateFrameCost(timePatch);
    assert.equal(cost.slow, true);
    assert.ok(cost.ms > 100000, `${cost.ms}`);
    assert.ok(spent.ms < 200, `probing took ${spent.ms} ms`);
});

test('one stalled patch does not make a fast pair look slow', () => {
    for (let stall = 4; stall <= 8; ++stall) {
        const { timePatch } = pair(2e-5, [stall]);
        const cost = estimateFrameCost(timePatch);
        assert.equal(cost.slow, false, `stall at draw ${stall}: ${JSON.stringify(cost.patches)}`);
    }
});
