// Facts the page states once, checked against where else they live: the
// tick that ends a ripple (the timeline table the program's tests read), the
// light's direction (the fragment source), the frame's size (the canvas).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { repo } from '../../testkit/browser.js';
import { lastTick, screenH, screenW } from '../../web/program/program.js';
import { light } from '../../web/gl/profile.js';

test('the last tick, derived from the ripple step, is the one the timeline table switches the ripple off at', async () => {
    const text = await readFile(path.join(repo, 'tests/fixtures/timeline.txt'), 'utf8');
    const rows = text
        .split('\n')
        .filter((line) => line.trim() && !line.startsWith('#'))
        .map((line) => line.trim().split(/\s+/).map(Number));
    const off = rows.find(([, , , , warp]) => warp === 0);
    assert.ok(off, 'the table has a row with the ripple off');
    assert.equal(lastTick, off[0]);
    assert.equal(rows[rows.indexOf(off) - 1][4], 1, 'the row before it still has the ripple on');
});

test("the profile measures along the fragment source's own light direction", async () => {
    const fragment = await readFile(path.join(repo, 'data/myShaderFrag2.glsl'), 'utf8');
    const facing = /float facing = dot\(dir, vec2\(([-\d.]+), ([-\d.]+)\)\)/.exec(fragment);
    assert.ok(facing, 'the fragment source takes the light from a vec2 literal');
    assert.deepEqual({ x: Number(facing[1]), y: Number(facing[2]) }, light);
});

test('the page draws into a canvas of the program window size', async () => {
    const html = await readFile(path.join(repo, 'web/index.html'), 'utf8');
    const canvas = /<canvas id="frame" width="(\d+)" height="(\d+)"/.exec(html);
    assert.deepEqual([Number(canvas[1]), Number(canvas[2])], [screenW, screenH]);
});
