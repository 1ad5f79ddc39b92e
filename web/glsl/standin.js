// The drag's stand-in: a knob's constant as a uniform while the hand moves.
//
// A new value of a constant is a new program, and a new program costs
// SwiftShader a fresh compile for the rasterizer on its first draw, too slow
// for a drag (docs/page.md has the figures). So while a knob is dragged the page builds its pair once more
// with that number read from a uniform, and every move only sets the
// uniform: a frame a paint. When the hand rests, the text itself is
// built as always, and that build, not the stand-in, is the frame that
// stays.
//
// The number itself reads a uniform, its declaration and the declarations
// initialised from it lose their "const" (for globals, WebGL's compiler
// allows a uniform in the initialiser); a component of a vector works the
// same way. An array size or a loop bound cannot take a uniform: that
// pair does not compile as a stand-in, and the knob then rebuilds on every
// move instead.
//
// The frames are the text's (constant folding and the rasterizer's
// arithmetic agree in float32; docs/page.md says how that was measured),
// and every pair is built as written once the hand rests, so what stays on
// the canvas is the text's frame whatever a stand-in showed.

import { applyEdits } from './reader.js';
import { scopeOf } from './source/scope.js';
import { constKeyword, spanOf, visitTree } from './source/tree.js';

// The uniform a stand-in reads its knob's value from.
export const knobUniform = 'sd_knob';

// Every const declaration of the tree: { declares: its declaring
// identifiers, holds(slot): whether a slot's number is in it, constAt:
// [start, end] of its "const" in the user's text (or null), uses: the
// declarations its initialisers read (source/scope.js) }.
function constDeclarations(reading) {
    const { declarationOf } = scopeOf(reading);
    const found = [];
    visitTree(reading.tree, {
        declarator_list: (node) => {
            const keyword = constKeyword(node);
            if (!keyword) {
                return;
            }
            const uses = new Set();
            for (const d of node.declarations) {
                visitTree(d.initializer, { identifier: (n) => uses.add(declarationOf(n)) });
            }
            const span = spanOf(node);
            const place = span && reading.map(span.start.offset, span.end.offset);
            const holds = (slot) => Boolean(place) && slot.start >= place[0] && slot.end <= place[1];
            const at = keyword.location.start.offset;
            found.push({ declares: node.declarations.map((d) => d.identifier), holds, constAt: reading.map(at, at + 5), uses });
        },
    });
    return found;
}

// A reading's source with the numbers of the knobs picked ([{ name: a slot
// of findConstants, uniform: the uniform it reads }]) read from their
// uniforms, their declarations and the declarations initialised from them
// (and from those) no longer constant. Line breaks stay where they were, so
// a compiler's line numbers still point at the user's lines. Returns
// { source, uniforms: { name: uniform } } or null.
export function standInFor(reading, picks) {
    const { text } = reading;
    const slots = picks.map((pick) => reading.parsed && reading.constants.find((c) => c.name === pick.name));
    if (!picks.length || slots.some((slot) => !slot) || !reading.tree.program.length) {
        return null;
    }
    const declarations = constDeclarations(reading);
    const own = declarations.filter((d) => slots.some((slot) => d.holds(slot)));
    const variable = new Set(own.flatMap((d) => d.declares));
    const unconst = [...own];
    for (let changed = true; changed;) {
        changed = false;
        for (const d of declarations) {
            if (!unconst.includes(d) && [...d.uses].some((n) => variable.has(n))) {
                unconst.push(d);
                d.declares.forEach((n) => variable.add(n));
                changed = true;
            }
        }
    }
    if (unconst.some((d) => !d.constAt)) {
        return null; // a "const" that came out of a macro
    }
    // The uniforms go at the start of the line of the first declaration.
    const firstLine = reading.tree.program[0].location.start.line;
    const lineStart = reading.lines.startOf(firstLine);
    const declared = slots.map((slot, i) => `uniform ${slot.int ? 'int' : 'float'} ${picks[i].uniform}; `).join('');
    const out = applyEdits(text, [
        { start: lineStart, end: lineStart, insert: declared },
        ...slots.map((slot, i) => ({ start: slot.start, end: slot.end, insert: picks[i].uniform })),
        ...unconst.map((d) => ({ start: d.constAt[0], end: d.constAt[1], insert: '' })),
    ]);
    return { source: out, uniforms: Object.fromEntries(picks.map((pick) => [pick.name, pick.uniform])) };
}

// A drag's stand-in: the one knob `name` read from sd_knob. Returns
// { source, uniform } or null.
export function standInSource(reading, name) {
    const found = standInFor(reading, [{ name, uniform: knobUniform }]);
    return found && { source: found.source, uniform: knobUniform };
}
