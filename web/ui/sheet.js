// The sweep sheet as shown: canvas#sweep-sheet, each cell's picture with its
// values written under it and its score beside them, the nearest to the
// repository's pair and the one that differs most marked; and over it a
// grid of [data-cell] buttons, one a cell, reachable by keyboard. The same
// canvas is the PNG that Save gives.

import { cellH, cellW, extremes } from '../processes/sweep.js';

const gap = 8;
const lineH = 18;
const headerH = 24;
const colours = { bg: '#12161c', panel: '#1b2129', text: '#d8dee6', dim: '#9aa5b1', nearest: '#7fe0a0', farthest: '#fa78b4' };

// An axis by name: its knob's, or "tick".
export const axisName = (axis) => (axis.kind === 'tick' ? 'tick' : axis.name);

// A value as written under a cell: "gain 1.2", "tick 40".
const valueWord = (axis, value) => `${axisName(axis)} ${value}`;

export function valueWords(axes, cell) {
    return axes.map((a, i) => valueWord(a, cell.values[i])).join(' · ');
}

// The score of a cell's result, Infinity where it has none.
const scoreOf = (r) => (r && r.rms !== null ? r.rms : Infinity);

// The cells in the order shown: the grid's, or by score (the nearest to the
// repository's pair first, unscored last).
export function arrangement(sweep, sorted) {
    const order = sweep.grid.cells.map((_, i) => i);
    return sorted ? order.sort((a, b) => scoreOf(sweep.results[a]) - scoreOf(sweep.results[b])) : order;
}

// Under a cell: a line for each of its values and one for its score.
const labelOf = (sweep) => lineH * (sweep.plan.axes.length + 1) + 6;

// Where the cell shown at `position` lies on the canvas.
export function placeOf(sweep, position) {
    const { columns } = sweep.grid;
    const column = position % columns;
    const row = Math.floor(position / columns);
    return { column, row, x: gap + column * (cellW + gap), y: headerH + row * (cellH + labelOf(sweep) + gap) };
}

export const sheetSize = (sweep) => ({
    width: gap + sweep.grid.columns * (cellW + gap),
    height: headerH + sweep.grid.rows * (cellH + labelOf(sweep) + gap),
});

// What a cell says of its score: its RMS and its mark (marks: the sheet's
// extremes()).
function scoreWords(sweep, index, marks) {
    const r = sweep.results[index];
    if (!r) {
        return '';
    }
    if (r.refused) {
        return r.refused;
    }
    if (r.rms === null) {
        return 'not scored';
    }
    const mark = index === marks.nearest ? ', nearest' : index === marks.farthest ? ', most different' : '';
    return `RMS ${r.rms.toFixed(2)}${mark}`;
}

function drawCell(ctx, sweep, index, at, marks) {
    const r = sweep.results[index];
    if (r && r.pixels) {
        ctx.putImageData(new ImageData(r.pixels, cellW, cellH), at.x, at.y);
    } else {
        ctx.fillStyle = colours.panel;
        ctx.fillRect(at.x, at.y, cellW, cellH);
        ctx.fillStyle = colours.dim;
        ctx.fillText(r ? 'not drawn' : '…', at.x + 8, at.y + 20);
    }
    const mark = index === marks.nearest ? colours.nearest : index === marks.farthest ? colours.farthest : null;
    if (mark) {
        ctx.strokeStyle = mark;
        ctx.lineWidth = 3;
        ctx.strokeRect(at.x - 1.5, at.y - 1.5, cellW + 3, cellH + 3);
    }
    // A line for each value, then the score.
    const { axes } = sweep.plan;
    const cell = sweep.grid.cells[index];
    ctx.fillStyle = colours.text;
    axes.forEach((a, i) => ctx.fillText(valueWord(a, cell.values[i]), at.x, at.y + cellH + lineH * (i + 1), cellW));
    ctx.fillStyle = mark || colours.dim;
    ctx.fillText(scoreWords(sweep, index, marks), at.x, at.y + cellH + lineH * (axes.length + 1), cellW);
}

// The whole sheet on the canvas; title: its heading.
export function drawSheet(canvas, sweep, order, title) {
    const { width, height } = sheetSize(sweep);
    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
    }
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = colours.bg;
    ctx.fillRect(0, 0, width, height);
    ctx.font = '15px system-ui, sans-serif';
    ctx.textBaseline = 'alphabetic';
    ctx.fillStyle = colours.text;
    ctx.fillText(title, gap, 17, width - 2 * gap);
    const marks = extremes(sweep.results);
    order.forEach((index, position) => drawCell(ctx, sweep, index, placeOf(sweep, position), marks));
}

// A cell's button as its result stands.
function describeCell(b, sweep, index, focused, marks) {
    const cell = sweep.grid.cells[index];
    const r = sweep.results[index];
    b.dataset.values = JSON.stringify(cell.values);
    b.dataset.tick = String(cell.tick);
    b.dataset.rms = r && r.rms !== null ? String(r.rms) : '';
    b.dataset.drawn = String(Boolean(r));
    b.tabIndex = index === focused ? 0 : -1;
    const score = scoreWords(sweep, index, marks);
    b.setAttribute('aria-label', `${valueWords(sweep.plan.axes, cell)}${score ? `: ${score}` : ''}`);
}

// The cells' buttons over the canvas, in the order shown, each at its
// cell's place (in shares of the canvas, so they follow its size); made
// again only when the cells or their order change, so that the focus stays.
// focused: the cell that the keyboard reaches first.
export function placeCells(container, sweep, order, focused) {
    const same =
        container.children.length === order.length && order.every((index, i) => container.children[i].dataset.cell === String(index));
    if (!same) {
        const { width, height } = sheetSize(sweep);
        const doc = container.ownerDocument;
        const had = container.contains(doc.activeElement) ? doc.activeElement.dataset.cell : null;
        container.replaceChildren(
            ...order.map((index, position) => {
                const at = placeOf(sweep, position);
                const b = doc.createElement('button');
                b.type = 'button';
                b.className = 'sweep-cell';
                b.dataset.cell = String(index);
                b.dataset.position = String(position);
                b.title = 'Click or Enter: set the knobs to these values. Shift-click: see it beside the pair in the split.';
                Object.assign(b.style, {
                    left: `${(at.x / width) * 100}%`,
                    top: `${(at.y / height) * 100}%`,
                    width: `${(cellW / width) * 100}%`,
                    height: `${((cellH + labelOf(sweep)) / height) * 100}%`,
                });
                return b;
            }),
        );
        container.parentElement.style.setProperty('--columns', String(sweep.grid.columns));
        const back = had !== null && container.querySelector(`[data-cell="${had}"]`);
        if (back) {
            back.focus({ preventScroll: true });
        }
    }
    const marks = extremes(sweep.results);
    [...container.children].forEach((b) => describeCell(b, sweep, Number(b.dataset.cell), focused, marks));
}
