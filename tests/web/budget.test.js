// The frame budget without a browser: a pair's cost found from patches,
// cheaply for a very slow pair, and not fooled by one stalled patch.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { estimateFrameCost, frameBudgetMs } from '../../web/processes/cost.js';
import { checkSource, heaviestLoop, maxLoopRuns } from '../../web/glsl/check/index.js';
import { loadReader, read } from '../../web/glsl/reader.js';

await loadReader();

// A heaviest loop's runs and line (its keyword node left out).
const counted = (loop) => loop && { runs: loop.runs, line: loop.line };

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

test("one stalled patch does not swell a fast pair's estimate", () => {
    // 30 ms more at any one draw: no verdict of slow, and an estimate that
    // is the frame's (a comparison's share of the budget follows from it).
    const perPixel = 2e-5;
    for (let draw = 4; draw <= 8; ++draw) {
        let draws = 0;
        const cost = estimateFrameCost((w, h) => 1 + w * h * perPixel + (++draws === draw ? 30 : 0));
        assert.ok(
            Math.abs(cost.ms - perPixel * 480000) < 0.05 * perPixel * 480000,
            `stall at draw ${draw}: ${JSON.stringify(cost.patches)}`,
        );
    }
});

test('a pixel that alone takes a quarter of the budget is a certain verdict after three one-pixel draws and two of none', () => {
    let draws = 0;
    const heavy = estimateFrameCost((w, h) => (++draws, w * h ? 80.5 : 0.5));
    assert.deepEqual([heavy.slow, heavy.certain, heavy.pixelMs, draws], [true, true, 80, 5]);
    // A machine that takes 80 ms to answer any draw (a busy one) has a fast
    // pair all the same: the patches decide.
    const busy = estimateFrameCost((w, h) => 80 + w * h * 2e-5);
    assert.equal(busy.certain, undefined);
    assert.equal(busy.slow, false, JSON.stringify(busy.patches));
    // One of the two stalled is no verdict: the patches decide.
    const stalls = [60, 0.2];
    draws = 0;
    const fast = estimateFrameCost((w, h) => (++draws === 1 ? 300 : draws <= 3 ? stalls[draws - 2] : 0.2 + w * h * 1e-6));
    assert.equal(fast.certain, undefined);
    assert.equal(fast.slow, false);
});

test('loops are counted from their headers, nested ones multiplied, comments and unknown bounds aside', () => {
    const main = (body) => `const int N = 1000;\nconst float taps = 3.0;\nvoid main() {\n${body}\n}`;
    for (const [body, want] of [
        ['for (int i = 0; i < 200000000; ++i) { x += sin(x); }', { runs: 200000000, line: 4 }],
        ['for (int i = 0; i < N; i++) {\n    for (int j = 0; j <= 999; j++) x += 1.0;\n}', { runs: 1000000, line: 5 }],
        ['for (float i = 0.0; i < taps; i += 1.0) { }', { runs: 3, line: 4 }],
        ['for (int i = 10; i > 0; i -= 2) { }', { runs: 5, line: 4 }],
        ['for (int i = 0; i < 5; ++i) { }\nfor (int j = 0; j < 7; ++j) { }', { runs: 7, line: 5 }],
        ['for (float i = 0.0; i < unknown; i += 1.0) { }', null],
        ['// for (int i = 0; i < 1000000000; ++i) { }', null],
    ]) {
        assert.deepEqual(counted(heaviestLoop(read(main(body)))), want, body);
    }
    assert.ok(heaviestLoop(read(main('for (int i = 0; i < 200000000; ++i) { }'))).runs > maxLoopRuns);
});

test('a loop that would never end is refused on its "for", saying so; one that ends or never starts is not', () => {
    const main = (body) => `#version 120\nvoid main() {\n    float x = 0.0;\n    ${body}\n    gl_FragColor = vec4(x);\n}`;
    for (const [body, says] of [
        ['for (int i = 0; i < 10; i += 0) { x += 1.0; }', 'its step is 0'],
        ['for (int i = 0; i < 10; i--) { x += 1.0; }', 'it steps away from its bound'],
        ['for (int i = 0; i != 10; i += 3) { x += 1.0; }', 'without landing on it'],
        ['for (float f = 1e8; f < 2e8; f += 1.0) { x += 1.0; }', 'too small to change f'],
    ]) {
        const text = main(body);
        const [d] = checkSource(read(text), 'fragment');
        assert.equal(d?.refusedBy, 'page', body); // the program builds it, and never finishes a frame
        assert.match(d.message, new RegExp(`^the program would never finish this loop: .*${says}`), body);
        assert.deepEqual([d.line, text.slice(d.from, d.to)], [4, 'for'], body);
    }
    for (const body of [
        'for (int i = 10; i > 0; i--) { x += 1.0; }',
        'for (int i = 0; i != 9; i += 3) { x += 1.0; }',
        'for (float f = 0.0; f < 1.0; f += 0.25) { x += f; }',
        'for (int i = 5; i < 3; i--) { x += 1.0; }',
    ]) {
        assert.deepEqual(checkSource(read(main(body)), 'fragment'), [], body);
    }
});

test('a loop inside a function counts every call of it, however they nest', () => {
    const text = (body) =>
        `float a(float v) { for (int j = 0; j < 100000; j++) { v += 1.0; } return v; }\n` +
        `float b(float v) { return a(a(v)); }\nvoid main() { float x = 0.0; ${body} gl_FragColor = vec4(x); }`;
    assert.equal(heaviestLoop(read(text('for (int i = 0; i < 1000; i++) { x = b(x); }'))).runs, 2e8);
    assert.equal(heaviestLoop(read(text('x = b(x) + a(x);'))).runs, 3e5);
});
