// The shared vertex buffer's contents: the screen quad (position, texture
// coordinate; top row t = 1), then the grid's lines and the border's four
// corners, each a range of two-float vertices.

import { screenH, screenW } from '../program/program.js';

// The grid of the program's drawGrid(width, height, xStep, yStep): vertical
// lines for i < width / xStep, horizontal ones for j <= height / yStep, on
// pixel centres.
export function gridLines(width, height, xStep, yStep) {
    const v = [];
    const n = Math.trunc(width / xStep);
    for (let i = 0; i < n; ++i) {
        const x = i * xStep + 0.5;
        v.push(x, 0.5, x, height + 0.5);
    }
    const m = Math.trunc(height / yStep);
    for (let j = 0; j <= m; ++j) {
        const y = j * yStep + 0.5;
        v.push(0.5, y, width + 0.5, y);
    }
    return v;
}

// { floats, grid: { first, count }, border: { first, count } }: the buffer's
// floats and the ranges of the lines in it.
export function sharedGeometry() {
    const quad = [0, 0, 0, 1, screenW, 0, 1, 1, 0, screenH, 0, 0, screenW, screenH, 1, 0];
    const grid = gridLines(screenW, screenH, 32, 32);
    const border = [0.5, 0.5, screenW - 0.5, 0.5, screenW - 0.5, screenH - 0.5, 0.5, screenH - 0.5];
    const gridFirst = (4 * 4) / 2; // in vertices of two floats
    return {
        floats: new Float32Array([...quad, ...grid, ...border]),
        grid: { first: gridFirst, count: grid.length / 2 },
        border: { first: gridFirst + grid.length / 2, count: 4 },
    };
}
