// Knobs: a slider on every number of a const float or int scalar or vector
// in either source (the reader's slots: "gain", "tint.x", "tint.y", ...),
// and a colour picker on every vec3 or vec4 constant, which rewrites its
// first three components. An int's slider steps by 1.
//
// A knob rewrites the number in the text in place, so Save and a shared link
// carry it, and tells the page which constant turned and when the hand
// rests (the page shows a drag through a stand-in, see drag.js, and
// builds the text when it rests). The knobs follow the text: a constant
// added or removed in an editor adds or removes its knob. Each knob's range
// is 0 to three times a positive value (three times to 0 for a negative
// one, -1 to 1 for zero), and its reset button puts back the repository's
// value. A source that the reader cannot parse has no knobs, and the panel
// says so at the line where the reader stopped.

import { findConstants, floatLiteral, literalFor, noiseless, rangeOf } from '../glsl/constants.js';
import { read, readerState } from '../glsl/reader.js';
import { pairOwner } from '../files/folder.js';

// Reads the text's constants once the browser is idle: the next drag's
// stand-in then finds them read, and its first paint does not wait for a
// parse (a new program's first paint is close to the frame budget already).
const readWhenIdle = (editor) => {
    const later = globalThis.requestIdleCallback || ((f) => setTimeout(f, 0));
    later(() => findConstants(read(editor.text)), { timeout: 1000 });
};

const hexByte = (v) =>
    Math.round(Math.min(Math.max(v, 0), 1) * 255)
        .toString(16)
        .padStart(2, '0');
const colourOf = (slots) => `#${slots.map((slot) => hexByte(slot.value)).join('')}`;
// A colour's components as literals: three decimals, as a byte needs.
const componentLiteral = (byte) => floatLiteral(Number((byte / 255).toFixed(3)));

const values = (k, stage) => (k.repository ? k.repository[stage] : new Map());
const slotsIn = (editor) => findConstants(read(editor.text));

// A button, given its class and text.
function button(className, text) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = className;
    b.textContent = text;
    return b;
}

// A slider's row: its name (which leads to the constant's line), the
// slider, its value and its reset.
function sliderElements(k, stage, constant) {
    const editor = k.editors[stage];
    const id = `knob-${stage}-${constant.name}`;
    const row = document.createElement('div');
    row.className = 'knob-row';
    const name = button('knob-name', constant.name);
    name.title = `${editor.fileName}: go to its line`;
    name.addEventListener('click', () => {
        const now = slotsIn(editor).find((c) => c.name === constant.name);
        if (now) {
            editor.goTo(now.line);
        }
    });
    const input = document.createElement('input');
    input.type = 'range';
    input.id = id;
    input.setAttribute('aria-label', `${constant.name} (${editor.fileName})`);
    input.dataset.name = constant.name;
    input.dataset.source = stage;
    const range = rangeOf(values(k, stage).get(constant.name) ?? constant.value);
    input.min = String(range.min);
    input.max = String(range.max);
    // (A zero constant's 2 / 300 has no short decimal: its top is 0.9933.)
    input.step = constant.int ? '1' : String(noiseless((range.max - range.min) / 300));
    const output = document.createElement('output');
    output.htmlFor = id;
    const reset = button('knob-reset', '↺');
    reset.setAttribute('aria-label', `${constant.name}: back to ${pairOwner(document)} value`);
    reset.hidden = !values(k, stage).has(constant.name);
    row.append(name, input, output, reset);
    return { row, input, output, reset };
}

// How long the keys on a slider stay still before its turn rests (ms).
const keyRestMs = 500;

function rowFor(k, stage, constant) {
    const key = `${stage}:${constant.name}`;
    const editor = k.editors[stage];
    const { row, input, output, reset } = sliderElements(k, stage, constant);
    let drags = 0; // the drags so far: each one's changes are one undo step
    // Where this knob last wrote its number: while the text is the one it
    // left, the next move of a drag writes there without reading the text
    // again.
    let wrote = null;
    const turn = (value) => {
        const text = editor.text;
        const now = wrote && wrote.text === text ? wrote.slot : slotsIn(editor).find((c) => c.name === constant.name);
        if (!now) {
            return;
        }
        const literal = literalFor(now, value);
        editor.replace(now.start, now.end, literal, `${key}:${drags}`); // a drag is one undo step
        wrote = { text: editor.text, slot: { ...now, end: now.start + literal.length } };
        output.value = literal;
        k.handlers.onTurn({ stage, name: constant.name, value: Number(literal) });
    };
    const rest = () => {
        ++drags;
        k.handlers.onRest();
        readWhenIdle(editor);
    };
    input.addEventListener('input', () => turn(Number(input.value)));
    // A slider moved by keys (each press an input and a change) rests once
    // the keys have: every press is drawn through the stand-in as a drag's
    // move is, and the text is built once.
    let keyed = null; // the timer of a keyboard turn's rest (-1: keys moving, none armed)
    let presses = 0;
    // Counted from the paint after the press, which draws it (building the
    // stand-in first, which can take longer than the rest itself), not from
    // the press.
    const keysRest = () => {
        clearTimeout(keyed);
        keyed = -1;
        const press = ++presses;
        requestAnimationFrame(() => {
            if (press === presses && keyed === -1) {
                keyed = setTimeout(() => {
                    keyed = null;
                    rest();
                }, keyRestMs);
            }
        });
    };
    input.addEventListener('keydown', () => (keyed ??= -1));
    input.addEventListener('pointerdown', () => {
        clearTimeout(keyed);
        keyed = null;
    });
    input.addEventListener('change', () => (keyed === null ? rest() : keysRest()));
    reset.addEventListener('click', () => {
        const original = values(k, stage).get(constant.name);
        if (original !== undefined) {
            turn(original);
            input.value = String(original);
            rest();
        }
    });
    return { key, row, input, output, slider: { stage, name: constant.name, int: constant.int } };
}

// A colour picker on a vec3 or vec4 constant: its first three components.
function pickerFor(k, stage, constant, slots) {
    const key = `${stage}:${constant}:colour`;
    const editor = k.editors[stage];
    const row = document.createElement('div');
    row.className = 'knob-row knob-colour';
    const label = document.createElement('span');
    label.className = 'knob-name';
    label.textContent = constant;
    const input = document.createElement('input');
    input.type = 'color';
    input.dataset.name = constant;
    input.dataset.source = stage;
    input.setAttribute('aria-label', `${constant}: its colour (${editor.fileName})`);
    input.value = colourOf(slots);
    let drags = 0;
    input.addEventListener('input', () => {
        const now = slotsIn(editor).filter((c) => c.constant === constant);
        if (now.length < 3) {
            return;
        }
        const bytes = [1, 3, 5].map((i) => parseInt(input.value.slice(i, i + 2), 16));
        const changes = now.slice(0, 3).map((slot, i) => ({ start: slot.start, end: slot.end, value: componentLiteral(bytes[i]) }));
        editor.replaceAll(changes, `${key}:${drags}`); // a pick is one undo step
        sync(k); // the components' sliders
        k.handlers.onTurn({ stage, name: constant, value: null });
    });
    input.addEventListener('change', () => {
        ++drags;
        k.handlers.onRest();
    });
    row.append(label, input);
    return { key, row, input };
}

// A stage's knobs as its text has them now (kept rows where they are),
// pushed to `wanted`; returns what the reader says where it cannot read it.
function stageKnobs(k, stage, wanted) {
    const editor = k.editors[stage];
    const text = editor.text;
    const reading = read(text);
    const slots = findConstants(reading);
    slots.forEach((constant, i) => {
        const knob = k.rows.get(`${stage}:${constant.name}`) || rowFor(k, stage, constant);
        knob.output.value = text.slice(constant.start, constant.end);
        if (document.activeElement !== knob.input) {
            knob.input.value = String(constant.value);
        }
        wanted.push(knob);
        // After a vec3's or vec4's last component, its colour.
        const last = !slots[i + 1] || slots[i + 1].constant !== constant.constant;
        const own = last && /^vec[34]$/.test(constant.type) ? slots.filter((c) => c.constant === constant.constant) : [];
        if (own.length >= 3) {
            const picker = k.rows.get(`${stage}:${constant.constant}:colour`) || pickerFor(k, stage, constant.constant, own);
            if (document.activeElement !== picker.input) {
                picker.input.value = colourOf(own);
            }
            wanted.push(picker);
        }
    });
    if (!reading.parsed && !reading.loading) {
        const { line, message } = reading.problem;
        return `${editor.fileName}, line ${line}: ${message}. Its knobs are off until the reader can read it; the build says whether the pair draws.`;
    }
    return null;
}

// Adds and removes knobs as the constants in the text come and go, and
// shows each one's value.
function sync(k) {
    const { container, note } = k;
    container.dataset.reader = readerState();
    if (!k.repository && readerState() !== 'loading') {
        // (Read once the reader is there.)
        const valuesOf = (text) => new Map(findConstants(read(text)).map((c) => [c.name, c.value]));
        k.repository = { vertex: valuesOf(k.repositoryTexts.vertex), fragment: valuesOf(k.repositoryTexts.fragment) };
        k.rows = new Map(); // ranges follow the new values
    }
    const wanted = [];
    const unread = ['vertex', 'fragment'].map((stage) => stageKnobs(k, stage, wanted)).filter(Boolean);
    note.textContent = unread.join(' ');
    note.hidden = unread.length === 0;
    k.rows = new Map(wanted.map((knob) => [knob.key, knob]));
    const heading = container.querySelector('h2');
    const current = [...container.querySelectorAll('.knob-row')];
    const next = wanted.map((knob) => knob.row);
    if (current.length !== next.length || current.some((row, i) => row !== next[i])) {
        container.replaceChildren(...(heading ? [heading] : []), note, ...next);
    }
    k.handlers.onSync();
}

// editors: { vertex, fragment } from createEditor. Tell it what to call with
// listen({ onTurn, onRest, onSync }): onTurn({ stage, name, value }) after a
// knob has rewritten a source, value being the number as written; onRest()
// when a turn is over: the slider let go, a key's step, a reset; onSync()
// when the knobs have followed the texts.
export function createKnobs(container, editors) {
    const note = document.createElement('p');
    note.id = 'reader-note';
    note.className = 'knob-note';
    note.hidden = true;
    container.append(note);
    const k = {
        container,
        editors,
        note,
        handlers: { onTurn() {}, onRest() {}, onSync() {} },
        repositoryTexts: { vertex: '', fragment: '' },
        repository: null, // the repository's values by name, once read
        rows: new Map(), // "stage:name" -> row elements
    };
    return {
        listen(h) {
            k.handlers = { ...k.handlers, ...h };
        },
        // The repository's values, for the reset buttons and the ranges.
        setRepository(vertexText, fragmentText) {
            k.repositoryTexts = { vertex: vertexText, fragment: fragmentText };
            k.repository = null;
            sync(k);
        },
        sync: () => sync(k),
        // The sliders: [{ stage, name, int, min, max, value }], their ranges
        // and values the sliders' own.
        sliders: () =>
            [...k.rows.values()]
                .filter((knob) => knob.slider)
                .map((knob) => ({
                    ...knob.slider,
                    min: Number(knob.input.min),
                    max: Number(knob.input.max),
                    value: Number(knob.input.value),
                })),
    };
}
