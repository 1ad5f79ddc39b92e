// The inspector's panel: the pixel, its colour, a row for every value of the
// pair there (processes/inspection.js reads them from the GPU), and for the
// row chosen its plot over a ripple and its map over the frame.
//
//   #inspect            the toggle (aria-pressed): a click on the picture
//                       then inspects instead of starting a ripple; Alt-click
//                       inspects at any time
//   #inspector          data-x, data-y (window pixels from the top left, as
//                       the program's mouse), data-rgba ("r,g,b,a", the
//                       canvas's bytes there)
//   [data-var="NAME"]   a row: data-value the components as float32 numbers,
//                       comma-separated (bools true/false), data-type
//   #inspector-plot     data-samples: JSON [{ "tick": k, "value": v }]
//   #inspector-map      data-range: "min,max" of what the map shows

import { float32Text } from '../processes/inspection.js';
import { labelFont, labelScale } from './plot.js';
import { screenH, screenW } from '../program/program.js';

const kinds = { uniform: 'uniform', varying: 'varying', variable: '' };

function row(document, r, choose) {
    const tr = document.createElement('tr');
    tr.dataset.var = r.name;
    tr.dataset.type = r.type;
    tr.dataset.value = r.text.join(',');
    tr.tabIndex = -1; // the table is one Tab stop, its rows reached by the arrow keys
    const note = r.inLoop ? ' (after the last run of its loop)' : '';
    for (const text of [r.name, `${kinds[r.kind] ? kinds[r.kind] + ' ' : ''}${r.type}`, r.text.join(', ') + note, String(r.line)]) {
        const td = document.createElement('td');
        td.textContent = text;
        tr.append(td);
    }
    tr.addEventListener('click', () => choose(r.name));
    tr.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') {
            event.preventDefault();
            choose(r.name);
        }
    });
    return tr;
}

function plot(canvas, name, samples) {
    canvas.dataset.samples = JSON.stringify(samples);
    const g = canvas.getContext('2d');
    const { width: w, height: h } = canvas;
    g.fillStyle = '#1b2129';
    g.fillRect(0, 0, w, h);
    const series = samples.map((s) => (Array.isArray(s.value) ? s.value : [s.value]));
    const all = series.flat().filter(Number.isFinite);
    const min = Math.min(...all, 0);
    const max = Math.max(...all, min + 1e-6);
    // The title on a line of its own, the scale's numbers below it beside
    // the plot, every label 12 CSS pixels tall as shown.
    const k = labelScale(canvas);
    const left = 70 * k;
    const right = w - 10;
    const top = 24 * k;
    const bottom = h - 18 * k;
    const xOf = (tick) => left + (tick / Math.max(samples.length - 1, 1)) * (right - left);
    const yOf = (v) => bottom - ((v - min) / (max - min)) * (bottom - top);
    g.font = labelFont(k);
    g.fillStyle = '#9aa5b1';
    g.fillText(`${name} at the pixel, ticks 0–${samples.length - 1} of a ripple`, 4, 14 * k);
    g.fillText(String(Number(max.toPrecision(4))), 4, top + 10 * k);
    g.fillText(String(Number(min.toPrecision(4))), 4, bottom);
    g.textAlign = 'right';
    g.fillText('tick', right, h - 4 * k);
    g.textAlign = 'left';
    const colours = ['#f78fb3', '#7ec8e3', '#c3e88d', '#ffcb6b'];
    series[0].forEach((_, c) => {
        g.strokeStyle = colours[c % colours.length];
        g.beginPath();
        series.forEach((values, tick) => (tick ? g.lineTo(xOf(tick), yOf(values[c])) : g.moveTo(xOf(tick), yOf(values[c]))));
        g.stroke();
    });
}

// The value over the frame: one component in grey, two to four as red,
// green and blue, each scaled from the range's min (black) to its max.
function map(canvas, { floats, count, min, max }) {
    canvas.dataset.range = `${float32Text(min)},${float32Text(max)}`;
    const g = canvas.getContext('2d');
    const image = g.createImageData(screenW, screenH);
    const span = max > min ? max - min : 1;
    for (let y = 0; y < screenH; ++y) {
        const from = (screenH - 1 - y) * screenW * 4; // the floats are bottom row first
        for (let x = 0; x < screenW; ++x) {
            const i = from + x * 4;
            const o = (y * screenW + x) * 4;
            const scaled = (c) => Math.round(((floats[i + c] - min) / span) * 255);
            if (count === 1) {
                image.data[o] = image.data[o + 1] = image.data[o + 2] = scaled(0);
            } else {
                for (let c = 0; c < 3; ++c) {
                    image.data[o + c] = c < count ? scaled(c) : 0;
                }
            }
            image.data[o + 3] = 255;
        }
    }
    g.putImageData(image, 0, 0);
}

// The view's part for the inspector.
// The values beside the lines that declare them, one note a line.
function notesOf(rows) {
    const byLine = new Map();
    for (const r of rows) {
        byLine.set(r.line, [...(byLine.get(r.line) || []), `${r.name} = ${r.text.join(', ')}`]);
    }
    return [...byLine].map(([line, texts]) => ({ line, text: texts.join('; ') }));
}

// The pixel inspected, marked over the frame, with its colour and the last
// values of main in the frame's corner away from it, in view with the
// picture.
function markPixel($, result) {
    const marker = $('inspect-marker');
    const readout = $('inspect-readout');
    marker.hidden = !result;
    readout.hidden = !result;
    if (!result) {
        return;
    }
    marker.style.left = `${((result.x + 0.5) / screenW) * 100}%`;
    marker.style.top = `${((result.y + 0.5) / screenH) * 100}%`;
    readout.classList.toggle('right', result.x < screenW / 2);
    readout.classList.toggle('bottom', result.y < screenH * 0.3);
    const values = result.rows
        .filter((r) => r.kind === 'variable')
        .slice(-3)
        .map((r) => `${r.name} = ${r.text.join(', ')}`);
    readout.textContent = [`(${result.x}, ${result.y}) colour ${result.rgba.join(', ')}`, ...values].join('\n');
}

// The arrow keys, Home and End on the table move between its rows.
function wireRows($) {
    $('inspector-table').addEventListener('keydown', (event) => {
        const rows = [...$('inspector-values').tBodies[0].rows];
        const at = rows.indexOf(event.target.closest?.('tr'));
        const to = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: rows.length - 1 }[event.key];
        if (to === undefined || rows.length === 0) {
            return;
        }
        event.preventDefault();
        rows[Math.max(0, Math.min(rows.length - 1, at < 0 && event.key === 'ArrowUp' ? 0 : to))].focus();
    });
}

export function inspectorWords({ document, $, editors }) {
    let choose = () => {};
    wireRows($);
    return {
        onChoose(f) {
            choose = f;
        },
        // A result of processes/inspection.js's inspect(), or null to close.
        showInspection(result) {
            const panel = $('inspector');
            panel.hidden = !result;
            markPixel($, result);
            editors.fragment.annotate(result ? notesOf(result.rows) : []);
            if (!result) {
                $('inspector-chosen').hidden = true;
                $('inspector-pixel').textContent = '';
                return;
            }
            Object.assign(panel.dataset, { x: result.x, y: result.y, rgba: result.rgba.join(',') });
            $('inspector-pixel').textContent = `pixel (${result.x}, ${result.y}) from the top left · colour ${result.rgba.join(', ')}`;
            $('inspector-note').textContent = result.log;
            $('inspector-values').tBodies[0].replaceChildren(...result.rows.map((r) => row(document, r, (name) => choose(name))));
        },
        // A build of the edited text failed or was refused: the values shown
        // are the last built pair's.
        showInspectionStale() {
            if (!$('inspector').hidden) {
                $('inspector-note').textContent = "These are the last built pair's values: the edited text did not build.";
            }
        },
        // { name, plot, map } for the row chosen, or null.
        showInspected(chosen) {
            $('inspector-chosen').hidden = !chosen;
            for (const tr of $('inspector-values').tBodies[0].rows) {
                tr.setAttribute('aria-selected', String(Boolean(chosen) && tr.dataset.var === chosen.name));
            }
            if (!chosen) {
                return;
            }
            plot($('inspector-plot'), chosen.name, chosen.plot);
            map($('inspector-map'), chosen.map);
            $('inspector-range').textContent =
                `${chosen.name} over the frame, from ${float32Text(chosen.map.min)} (dark) to ${float32Text(chosen.map.max)} (bright)`;
        },
    };
}
