// The sweep sheet's panel (#sweep): what it sweeps (a knob or the ticks for
// the columns, another or the ticks or none for the rows, each with its
// range and steps, and the tick where no axis is ticks), Draw and Cancel,
// the progress, the sheet (ui/sheet.js) sorted or not, Save, and a cell
// used: clicked or Enter sets the knobs to its values in one undo step of
// each editor it changes, Shift-click or Shift+Enter shows it beside the
// pair in the comparison's split. The arrows move between the cells.

import { valueEdits } from '../glsl/constants.js';
import { read } from '../glsl/reader.js';
import { keepDraft } from '../page/start.js';
import { lastTick } from '../program/program.js';
import { textsWith } from '../processes/sweep-plan.js';
import { arrangement, axisName, drawSheet, placeCells, valueWords } from './sheet.js';
import { formatMs } from '../processes/cost.js';
import { extremes, sweeping } from '../processes/sweep.js';
import { pairOwner } from '../files/folder.js';

// The ticks where the ripple is drawn: from the first step out to the last
// step back (0 is the click, lastTick idle).
const tickRange = { min: 1, max: lastTick - 1 };

// A knob's default range: its slider's, narrowed to be even about the
// value it holds now, so that an odd number of steps has that value in
// its middle cell (the slider's whole range where the value is at an end).
function rangeAbout({ min, max, value, int }) {
    const half = Math.min(value - min, max - value);
    if (!(half > 0)) {
        return { min, max };
    }
    const round = (v) => (int ? Math.round(v) : Number(v.toPrecision(4)));
    return { min: round(value - half), max: round(value + half) };
}

// The panel's choices for an axis: every slider of the knobs, and the ticks.
function fillChoices(c, select, withNone) {
    const was = select.value;
    const options = c.knobs.sliders().map((k) => {
        const o = c.document.createElement('option');
        o.value = `${k.stage}:${k.name}`;
        o.textContent = `${k.name} (${c.editors[k.stage].fileName})`;
        return o;
    });
    const tick = c.document.createElement('option');
    tick.value = 'tick';
    tick.textContent = 'the ripple’s tick';
    const none = c.document.createElement('option');
    none.value = '';
    none.textContent = 'none';
    select.replaceChildren(...(withNone ? [none] : []), ...options, tick);
    if ([...select.options].some((o) => o.value === was)) {
        select.value = was;
    }
    return select.value !== was;
}

// An axis's range inputs set to the choice's own range.
function defaultRange(c, which) {
    const value = c.$(`sweep-${which}`).value;
    const slider = c.knobs.sliders().find((k) => `${k.stage}:${k.name}` === value);
    const range = value === 'tick' ? tickRange : slider ? rangeAbout(slider) : { min: '', max: '' };
    c.$(`sweep-${which}-from`).value = String(range.min);
    c.$(`sweep-${which}-to`).value = String(range.max);
}

function axisOf(c, which) {
    const value = c.$(`sweep-${which}`).value;
    if (!value) {
        return null;
    }
    const range = { from: Number(c.$(`sweep-${which}-from`).value), to: Number(c.$(`sweep-${which}-to`).value) };
    const steps = Number(c.$(`sweep-${which}-steps`).value);
    if (value === 'tick') {
        return { kind: 'tick', ...range, steps };
    }
    const [stage, name] = value.split(/:(.*)/);
    const slider = c.knobs.sliders().find((k) => k.stage === stage && k.name === name);
    return { kind: 'knob', stage, name, int: Boolean(slider && slider.int), ...range, steps };
}

// The knobs set to a cell's values (one undo step in each editor changed),
// and the timeline at its tick, paused: the picture shows what the cell
// showed.
function useCell(c, sweep, index) {
    const { settings, tick } = sweep.grid.cells[index];
    c.sheet.changed = [];
    for (const stage of ['vertex', 'fragment']) {
        const own = settings.filter((s) => s.stage === stage);
        if (!own.length) {
            continue;
        }
        const edits = valueEdits(read(c.editors[stage].text), own);
        if (!edits) {
            c.view.say('sweep-status', `${own.map((s) => s.name).join(' and ')} is no longer in the ${stage} source.`, true);
            return;
        }
        c.sheet.uses += 1;
        c.sheet.changed.push(stage);
        c.editors[stage].replaceAll(
            edits.map(({ start, end, insert }) => ({ start, end, value: insert })),
            `sweep:${c.sheet.uses}`,
        );
    }
    c.knobs.sync();
    c.page.seek(tick);
    c.page.edit(`sheet cell ${valueWords(sweep.plan.axes, sweep.grid.cells[index])}: `);
    keepDraft(c);
}

// The cell beside the pair in the split, at the cell's tick.
function compareCell(c, sweep, index) {
    const cell = sweep.grid.cells[index];
    c.page.seek(cell.tick);
    const texts = textsWith(sweep.plan.texts, cell.settings);
    if (texts) {
        c.page.compare('split', { texts, label: `sheet cell ${valueWords(sweep.plan.axes, cell)}` });
    }
}

// The sheet's words: what it is doing, or what it did and found.
function statusOf(c, sweep) {
    const notes = sweep.notes ? sweep.notes.join(' ') : '';
    const done = sweep.results ? sweep.results.filter(Boolean).length : 0;
    if (sweep.phase === 'refused' || !sweep.grid) {
        return sweep.phase === 'waiting' ? 'Waiting for the build under way to finish…' : sweep.reason;
    }
    if (sweep.phase === 'preparing') {
        return 'Preparing: building the pair with the knobs as uniforms and measuring what a cell costs…';
    }
    if (sweep.phase === 'drawing') {
        return `Drawing cell ${done + 1} of ${sweep.grid.cells.length}… ${notes}`;
    }
    const { nearest, farthest } = extremes(sweep.results);
    const words = (i) => `${valueWords(sweep.plan.axes, sweep.grid.cells[i])} (RMS ${sweep.results[i].rms.toFixed(2)})`;
    const scores =
        nearest === null ? '' : ` Nearest to ${pairOwner(c.document)} pair: ${words(nearest)}; most different: ${words(farthest)}.`;
    const ended = sweep.phase === 'cancelled' ? `${sweep.reason} ` : '';
    const still =
        sweep.plan.frameStateAt(sweep.plan.tick).warp || sweep.plan.axes.some((a) => a.kind === 'tick')
            ? ''
            : ' At this tick no ripple runs: every cell shows the still picture; pick a tick, or click the frame first.';
    return `${ended}${done} cells in ${formatMs(sweep.doneMs - sweep.startedMs)}.${scores} ${notes}${still}`;
}

// The panel as the sheet's record stands.
function show(c, sweep) {
    const { $ } = c;
    c.sheet.sweep = sweep;
    const busy = sweeping(sweep);
    $('sweep').dataset.sweep = sweep.phase;
    $('sweep-cancel').hidden = !busy;
    $('sweep-draw').disabled = busy;
    const progress = $('sweep-progress');
    progress.hidden = !busy;
    c.view.say('sweep-status', statusOf(c, sweep).trim(), sweep.phase === 'refused');
    if (!sweep.grid) {
        return;
    }
    progress.max = sweep.grid.cells.length;
    progress.value = sweep.results.filter(Boolean).length;
    $('sweep-save').disabled = busy;
    const order = arrangement(sweep, $('sweep-sort').checked);
    const a = sweep.plan.axes;
    const title = `${a.map((axis, i) => `${i ? 'rows' : 'columns'}: ${axisName(axis)}`).join(', ')}${a.some((axis) => axis.kind === 'tick') ? '' : `, at tick ${sweep.plan.tick}`}`;
    drawSheet($('sweep-sheet'), sweep, order, title);
    placeCells($('sweep-cells'), sweep, order, c.sheet.focused ?? order[0]);
}

// The arrows between the cells as shown, Home and End to the first and last.
function moveFocus(c, event) {
    const sweep = c.sheet.sweep;
    const b = event.target.closest('[data-cell]');
    if (!sweep || !b) {
        return false;
    }
    const columns = sweep.grid.columns;
    const count = sweep.grid.cells.length;
    const at = Number(b.dataset.position);
    const to = { ArrowLeft: at - 1, ArrowRight: at + 1, ArrowUp: at - columns, ArrowDown: at + columns, Home: 0, End: count - 1 }[
        event.key
    ];
    if (to === undefined) {
        return false;
    }
    const next = c.$('sweep-cells').querySelector(`[data-position="${Math.min(Math.max(to, 0), count - 1)}"]`);
    [...c.$('sweep-cells').children].forEach((cell) => (cell.tabIndex = cell === next ? 0 : -1));
    c.sheet.focused = Number(next.dataset.cell);
    next.focus();
    return true;
}

function wireCells(c) {
    const cells = c.$('sweep-cells');
    const take = (event, compare) => {
        const b = event.target.closest('[data-cell]');
        const sweep = c.sheet.sweep;
        if (!b || !sweep || !sweep.grid) {
            return;
        }
        c.sheet.focused = Number(b.dataset.cell);
        (compare ? compareCell : useCell)(c, sweep, Number(b.dataset.cell));
    };
    cells.addEventListener('click', (event) => take(event, event.shiftKey));
    cells.addEventListener('keydown', (event) => {
        if (event.key === 'Enter' && event.shiftKey) {
            take(event, true);
        } else if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'z') {
            // The last cell's change taken back, from the sheet.
            (c.sheet.changed || []).forEach((stage) => c.editors[stage].undo());
            c.sheet.changed = [];
        } else if (!moveFocus(c, event)) {
            return;
        }
        event.preventDefault();
    });
}

// The panel's choices follow the knobs; a choice changed takes its range.
function followKnobs(c) {
    for (const [which, withNone] of [
        ['x', false],
        ['y', true],
    ]) {
        const select = c.$(`sweep-${which}`);
        if (fillChoices(c, select, withNone) || (select.value && c.$(`sweep-${which}-from`).value === '')) {
            defaultRange(c, which);
        }
    }
    tickField(c);
}

// The sheet's canvas, labels and all, as a PNG: downloaded, and kept as a
// link beside the panel's words.
function saveSheet(c) {
    c.$('sweep-sheet').toBlob((blob) => {
        if (!blob) {
            return;
        }
        const old = c.$('sweep-file');
        if (old) {
            URL.revokeObjectURL(old.href);
        }
        const link = c.document.createElement('a');
        link.href = URL.createObjectURL(blob);
        link.download = 'sweep-sheet.png';
        link.id = 'sweep-file';
        link.textContent = `sweep-sheet.png (${Math.round(blob.size / 1e3)} kB)`;
        c.$('sweep-saved').replaceChildren('The sheet as shown, labels and all: ', link);
        link.click();
    }, 'image/png');
}

// The tick field counts only where no axis is the ticks.
function tickField(c) {
    c.$('sweep-tick').disabled = ['x', 'y'].some((which) => c.$(`sweep-${which}`).value === 'tick');
}

// c: the controls' parts (controls.js).
export function wireSweep(c) {
    const { $ } = c;
    c.sheet = { sweep: null, uses: 0, focused: null, changed: [] }; // changed: the stages the last cell used changed
    c.view.listen({ onSweep: (sweep) => show(c, sweep) });
    c.knobs.listen({ onSync: () => followKnobs(c) });
    for (const which of ['x', 'y']) {
        $(`sweep-${which}`).addEventListener('change', () => {
            defaultRange(c, which);
            tickField(c);
        });
    }
    $('sweep-draw').addEventListener('click', () => {
        const x = axisOf(c, 'x');
        const axes = x ? [x, axisOf(c, 'y')].filter(Boolean) : [];
        const typed = $('sweep-tick').value;
        const tick = typed === '' ? c.page.record.timeline.tick : Math.min(Math.max(Math.round(Number(typed)) || 0, 0), lastTick);
        c.sheet.focused = null;
        c.page.sweep({ axes, tick });
    });
    $('sweep-cancel').addEventListener('click', () => c.page.cancelSweep());
    $('sweep-sort').addEventListener('change', () => c.sheet.sweep && c.sheet.sweep.grid && show(c, c.sheet.sweep));
    $('sweep-save').addEventListener('click', () => saveSheet(c));
    wireCells(c);
}
