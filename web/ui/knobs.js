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

// editors: { vertex, fragment } from createEditor. Tell it what to call with
// listen({ onTurn, onRest }): onTurn({ stage, name, value }) after a knob
// has rewritten a source, value being the number as written; onRest() when
// a turn is over: the slider let go, a key's step, a reset.
export function createKnobs(container, editors) {
    let handlers = { onTurn() {}, onRest() {} };
    let repositoryTexts = { vertex: '', fragment: '' };
    let repository = null; // the repository's values by name, once read
    const values = (stage) => (repository ? repository[stage] : new Map());
    let rows = new Map(); // "stage:name" -> row elements
    const note = document.createElement('p');
    note.id = 'reader-note';
    note.className = 'knob-note';
    note.hidden = true;
    container.append(note);

    function rowFor(stage, constant) {
        const key = `${stage}:${constant.name}`;
        const id = `knob-${stage}-${constant.name}`;
        const row = document.createElement('div');
        row.className = 'knob-row';
        // The name leads to the constant's line in its editor.
        const name = document.createElement('button');
        name.type = 'button';
        name.className = 'knob-name';
        name.textContent = constant.name;
        name.title = `${editors[stage].fileName}: go to its line`;
        name.addEventListener('click', () => {
            const now = findConstants(read(editors[stage].text)).find((c) => c.name === constant.name);
            if (now) {
                editors[stage].goTo(now.line);
            }
        });
        const input = document.createElement('input');
        input.type = 'range';
        input.id = id;
        input.setAttribute('aria-label', `${constant.name} (${editors[stage].fileName})`);
        input.dataset.name = constant.name;
        input.dataset.source = stage;
        const output = document.createElement('output');
        output.htmlFor = id;
        const reset = document.createElement('button');
        reset.type = 'button';
        reset.className = 'knob-reset';
        reset.textContent = '↺';
        reset.setAttribute('aria-label', `${constant.name}: back to the repository's value`);
        row.append(name, input, output, reset);

        const range = rangeOf(values(stage).get(constant.name) ?? constant.value);
        input.min = String(range.min);
        input.max = String(range.max);
        // (A zero constant's 2 / 300 has no short decimal: its top is 0.9933.)
        input.step = constant.int ? '1' : String(noiseless((range.max - range.min) / 300));
        let drags = 0; // the drags so far: each one's changes are one undo step
        // Where this knob last wrote its number: while the text is the one
        // it left, the next move of a drag writes there without reading the
        // text again.
        let wrote = null;
        const turn = (value) => {
            const text = editors[stage].text;
            const now = wrote && wrote.text === text ? wrote.slot : findConstants(read(text)).find((c) => c.name === constant.name);
            if (!now) {
                return;
            }
            const literal = literalFor(now, value);
            editors[stage].replace(now.start, now.end, literal, `${key}:${drags}`); // a drag is one undo step
            wrote = { text: editors[stage].text, slot: { ...now, end: now.start + literal.length } };
            output.value = literal;
            handlers.onTurn({ stage, name: constant.name, value: Number(literal) });
        };
        input.addEventListener('input', () => turn(Number(input.value)));
        input.addEventListener('change', () => {
            ++drags;
            handlers.onRest();
            readWhenIdle(editors[stage]);
        });
        reset.addEventListener('click', () => {
            const original = values(stage).get(constant.name);
            if (original !== undefined) {
                turn(original);
                input.value = String(original);
                ++drags;
                handlers.onRest();
                readWhenIdle(editors[stage]);
            }
        });
        reset.hidden = !values(stage).has(constant.name);
        return { key, row, input, output };
    }

    // A colour picker on a vec3 or vec4 constant: its first three components.
    function pickerFor(stage, constant, slots) {
        const key = `${stage}:${constant}:colour`;
        const row = document.createElement('div');
        row.className = 'knob-row knob-colour';
        const label = document.createElement('span');
        label.className = 'knob-name';
        label.textContent = constant;
        const input = document.createElement('input');
        input.type = 'color';
        input.dataset.name = constant;
        input.dataset.source = stage;
        input.setAttribute('aria-label', `${constant}: its colour (${editors[stage].fileName})`);
        input.value = colourOf(slots);
        let drags = 0;
        input.addEventListener('input', () => {
            const now = findConstants(read(editors[stage].text)).filter((c) => c.constant === constant);
            if (now.length < 3) {
                return;
            }
            const bytes = [1, 3, 5].map((i) => parseInt(input.value.slice(i, i + 2), 16));
            const changes = now.slice(0, 3).map((slot, i) => ({ start: slot.start, end: slot.end, value: componentLiteral(bytes[i]) }));
            editors[stage].replaceAll(changes, `${key}:${drags}`); // a pick is one undo step
            api.sync(); // the components' sliders
            handlers.onTurn({ stage, name: constant, value: null });
        });
        input.addEventListener('change', () => {
            ++drags;
            handlers.onRest();
        });
        row.append(label, input);
        return { key, row, input };
    }

    const api = {
        listen(h) {
            handlers = { ...handlers, ...h };
        },
        // The repository's values, for the reset buttons and the ranges.
        setRepository(vertexText, fragmentText) {
            repositoryTexts = { vertex: vertexText, fragment: fragmentText };
            repository = null;
            this.sync();
        },
        // Adds and removes knobs as the constants in the text come and go,
        // and shows each one's value.
        sync() {
            container.dataset.reader = readerState();
            if (!repository && readerState() !== 'loading') {
                // (Read once the reader is there.)
                repository = {
                    vertex: new Map(findConstants(read(repositoryTexts.vertex)).map((c) => [c.name, c.value])),
                    fragment: new Map(findConstants(read(repositoryTexts.fragment)).map((c) => [c.name, c.value])),
                };
                rows = new Map(); // ranges follow the new values
            }
            const wanted = [];
            const unread = [];
            for (const stage of ['vertex', 'fragment']) {
                const text = editors[stage].text;
                const reading = read(text);
                if (!reading.parsed && !reading.loading) {
                    unread.push(
                        `${editors[stage].fileName}, line ${reading.problem.line}: ${reading.problem.message}. Its knobs and its loop count are off; the pair still builds and draws.`,
                    );
                }
                const slots = findConstants(reading);
                slots.forEach((constant, i) => {
                    const key = `${stage}:${constant.name}`;
                    const knob = rows.get(key) || rowFor(stage, constant);
                    knob.output.value = text.slice(constant.start, constant.end);
                    if (document.activeElement !== knob.input) {
                        knob.input.value = String(constant.value);
                    }
                    wanted.push(knob);
                    // After a vec3's or vec4's last component, its colour.
                    const last = !slots[i + 1] || slots[i + 1].constant !== constant.constant;
                    const own = last && /^vec[34]$/.test(constant.type) ? slots.filter((c) => c.constant === constant.constant) : [];
                    if (own.length >= 3) {
                        const colourKey = `${stage}:${constant.constant}:colour`;
                        const picker = rows.get(colourKey) || pickerFor(stage, constant.constant, own);
                        if (document.activeElement !== picker.input) {
                            picker.input.value = colourOf(own);
                        }
                        wanted.push(picker);
                    }
                });
            }
            note.textContent = unread.join(' ');
            note.hidden = unread.length === 0;
            rows = new Map(wanted.map((knob) => [knob.key, knob]));
            const heading = container.querySelector('h2');
            const current = [...container.querySelectorAll('.knob-row')];
            const next = wanted.map((knob) => knob.row);
            if (current.length !== next.length || current.some((row, i) => row !== next[i])) {
                container.replaceChildren(...(heading ? [heading] : []), note, ...next);
            }
        },
    };
    return api;
}
