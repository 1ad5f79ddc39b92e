// Knobs: a slider on every "const float name = number;" line of either
// source.
//
// A knob rewrites the number in the text in place, so Save and a shared link
// carry it, and tells the page which constant turned and when the hand
// rests (the page shows a drag through a stand-in, see drag.js, and
// builds the text when it rests). The knobs follow the text: a constant
// added or removed in an editor adds or removes its knob. Each knob's range
// is 0 to three times a positive value (three times to 0 for a negative
// one, -1 to 1 for zero), and its reset button puts back the repository's
// value.

import { findConstants, floatLiteral, noiseless, rangeOf } from '../glsl/constants.js';

// editors: { vertex, fragment } from createEditor. Tell it what to call with
// listen({ onTurn, onRest }): onTurn({ stage, name, value }) after a knob
// has rewritten a source, value being the number as written; onRest() when
// a turn is over: the slider let go, a key's step, a reset.
export function createKnobs(container, editors) {
    let handlers = { onTurn() {}, onRest() {} };
    let repository = { vertex: new Map(), fragment: new Map() };
    let rows = new Map(); // "stage:name" -> row elements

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
            const now = findConstants(editors[stage].text).find((c) => c.name === constant.name);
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

        const range = rangeOf(repository[stage].get(constant.name) ?? constant.value);
        input.min = String(range.min);
        input.max = String(range.max);
        // (A zero constant's 2 / 300 has no short decimal: its top is 0.9933.)
        input.step = String(noiseless((range.max - range.min) / 300));
        let drags = 0; // the drags so far: each one's changes are one undo step
        const turn = (value) => {
            const now = findConstants(editors[stage].text).find((c) => c.name === constant.name);
            if (!now) {
                return;
            }
            const literal = floatLiteral(value);
            editors[stage].replace(now.start, now.end, literal, `${key}:${drags}`); // a drag is one undo step
            output.value = literal;
            handlers.onTurn({ stage, name: constant.name, value: Number(literal) });
        };
        input.addEventListener('input', () => turn(Number(input.value)));
        input.addEventListener('change', () => {
            ++drags;
            handlers.onRest();
        });
        reset.addEventListener('click', () => {
            const original = repository[stage].get(constant.name);
            if (original !== undefined) {
                turn(original);
                input.value = String(original);
                ++drags;
                handlers.onRest();
            }
        });
        reset.hidden = !repository[stage].has(constant.name);
        return { key, row, input, output };
    }

    return {
        listen(h) {
            handlers = { ...handlers, ...h };
        },
        // The repository's values, for the reset buttons and the ranges.
        setRepository(vertexText, fragmentText) {
            repository = {
                vertex: new Map(findConstants(vertexText).map((c) => [c.name, c.value])),
                fragment: new Map(findConstants(fragmentText).map((c) => [c.name, c.value])),
            };
            rows = new Map(); // ranges follow the new values
            this.sync();
        },
        // Adds and removes knobs as the constants in the text come and go,
        // and shows each one's value.
        sync() {
            const wanted = [];
            for (const stage of ['vertex', 'fragment']) {
                for (const constant of findConstants(editors[stage].text)) {
                    const key = `${stage}:${constant.name}`;
                    const knob = rows.get(key) || rowFor(stage, constant);
                    knob.output.value = editors[stage].text.slice(constant.start, constant.end);
                    if (document.activeElement !== knob.input) {
                        knob.input.value = String(constant.value);
                    }
                    wanted.push(knob);
                }
            }
            rows = new Map(wanted.map((knob) => [knob.key, knob]));
            const heading = container.querySelector('h2');
            const current = [...container.querySelectorAll('.knob-row')];
            const next = wanted.map((knob) => knob.row);
            if (current.length !== next.length || current.some((row, i) => row !== next[i])) {
                container.replaceChildren(...(heading ? [heading] : []), ...next);
            }
        },
    };
}
