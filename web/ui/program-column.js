// The inspector's column of the program's own values: for the pixel, tick
// and pointer the page inspected, asked of the local server
// (files/folder.js's programValuesAt, which runs the desktop program's
// start-up on its own driver), each value beside the page's, and marked
// with the difference in float32 steps where it is more than a few.
//
//   #inspector-program  the line that says what the column shows, or why
//                       it is empty; data-state: asking, shown or
//                       unavailable; data-for: "x,y" of the pixel it is for
//   #inspector-values   data-program: none where the page is not served by
//                       the local server (the column hidden), else asked
//   [data-var] td.program  data-program (the components, comma-separated),
//                       data-steps (the most float32 steps any component
//                       lies from the page's; absent where not compared)

import { folderOf, programValuesAt } from '../files/folder.js';
import { sameTexts } from '../processes/build.js';
import { float32Steps, float32Text } from '../processes/inspection.js';

// More float32 steps than this between the page and the program is a
// difference worth marking (docs/page.md: the bound measured on the corpus).
export const stepsBound = 4;

const folderTexts = (s) => ({ vertex: s.folder.vertex.text, fragment: s.folder.fragment.text });

// Why the program cannot be asked for this inspection, or null.
function whyNot(c, served) {
    const s = c.page.record;
    if (!served) {
        return "The program's own values need the page served by scripts/web.sh, whose local server runs the program.";
    }
    if (s.still) {
        return "A ?still= frame has no tick of the program's: inspect a frame of the timeline for the program's values.";
    }
    const edited = { vertex: c.editors.vertex.text, fragment: c.editors.fragment.text };
    if (!sameTexts(edited, folderTexts(s))) {
        return "The pair drawn is not the folder's files as they are on disk, which the program reads: Save, then inspect again.";
    }
    return null;
}

// The editors hold the folder's pair, but the page draws another in its
// place (the folder's does not build here): the program is asked all the
// same, for its own verdict; values it gives would be another pair's.
const drawsAnother = (s) => !s.pairTexts || !sameTexts(s.pairTexts, folderTexts(s));
const notDrawn =
    "The program builds the folder's pair, which the page does not draw here (the log says why): its values would be another pair's.";

const textOf = (value) => value.map((v) => (typeof v === 'boolean' ? String(v) : float32Text(Math.fround(v)))).join(', ');
const numberOf = (v) => (typeof v === 'string' ? Number(v) : v);

function cellsOf(c) {
    return [...c.$('inspector-values').tBodies[0].rows].map((tr) => {
        let td = tr.querySelector('td.program');
        if (!td) {
            td = c.document.createElement('td');
            td.className = 'program';
            tr.append(td);
        }
        return { tr, td };
    });
}

function say(c, state, text) {
    const line = c.$('inspector-program');
    line.dataset.state = state;
    line.textContent = text;
}

// The answer beside the page's rows.
function show(c, result, answer) {
    const page = new Map(result.rows.map((r) => [r.name, r.value]));
    const program = new Map(answer.rows.map((r) => [r.name, r.value.map(numberOf)]));
    let compared = 0;
    let apart = 0;
    for (const { tr, td } of cellsOf(c)) {
        const mine = page.get(tr.dataset.var);
        const theirs = program.get(tr.dataset.var);
        td.classList.remove('differs');
        delete td.dataset.steps;
        if (!theirs) {
            td.textContent = '—';
            delete td.dataset.program;
            continue;
        }
        td.dataset.program = theirs.map(String).join(',');
        const steps = mine && mine.length === theirs.length ? Math.max(0, ...mine.map((v, i) => float32Steps(v, theirs[i]))) : Infinity;
        td.dataset.steps = String(steps);
        ++compared;
        const differs = steps > stepsBound;
        apart += differs ? 1 : 0;
        td.classList.toggle('differs', differs);
        td.textContent = textOf(theirs) + (differs ? ` (${Number.isFinite(steps) ? `${steps} steps` : 'differs'})` : '');
    }
    const state = result.frameState;
    const same = !state || (state.warp === answer.state.warp && Math.fround(state.radius) === answer.state.radius);
    const stateNote = same ? '' : ` Its frame state differs from the page's: radius ${answer.state.radius}, dt ${answer.state.dt}.`;
    const counted = apart
        ? `${apart} of ${compared} values differ from the page's by more than ${stepsBound} float32 steps (marked).`
        : `all ${compared} values within ${stepsBound} float32 steps of the page's.`;
    say(c, 'shown', `The program's own values, from ${answer.renderer}, at the same pixel, tick and pointer: ${counted}${stateNote}`);
}

function unavailable(c, why, lines = []) {
    for (const { td } of cellsOf(c)) {
        td.textContent = '';
        td.classList.remove('differs');
        delete td.dataset.program;
        delete td.dataset.steps;
    }
    say(c, 'unavailable', [why, ...lines.slice(0, 4)].join(' '));
}

// One request at a time; the newest inspection waits for the running one.
async function ask(c, result) {
    const kept = c.programColumn;
    if (kept.running) {
        kept.wanted = result;
        return;
    }
    kept.running = true;
    c.$('inspector-program').dataset.for = `${result.x},${result.y}`;
    try {
        const served = folderOf(c.document);
        // Served any other way, the table has no column for the program.
        c.$('inspector-values').dataset.program = served ? 'asked' : 'none';
        const why = whyNot(c, served);
        if (why) {
            unavailable(c, why);
            return;
        }
        const s = c.page.record;
        const state = result.frameState || {};
        const pointer = { x: Math.round(state.mouseX ?? s.pointer.x), y: Math.round(state.mouseY ?? s.pointer.y) };
        const request = { x: result.x, y: result.y, tick: s.timeline.clicked ? s.timeline.tick : null, pointer };
        say(c, 'asking', 'Asking the program for its values at this pixel…');
        cellsOf(c).forEach(({ td }) => (td.textContent = '…'));
        const answer = await programValuesAt(served, request).catch((error) => ({ unavailable: error.message, lines: [] }));
        if (answer.unavailable) {
            unavailable(c, `The program's values: ${answer.unavailable}.`, answer.lines);
        } else if (drawsAnother(s)) {
            unavailable(c, notDrawn);
        } else {
            show(c, result, answer);
        }
    } finally {
        kept.running = false;
        const next = kept.wanted;
        kept.wanted = null;
        if (next) {
            ask(c, next);
        }
    }
}

// c: the controls' parts (controls.js).
export function wireProgramColumn(c) {
    c.programColumn = { running: false, wanted: null };
    c.view.listen({ onInspection: (result) => result && ask(c, result) });
}
