// A uniform with an initialiser: the program's driver sets the uniform to
// that value when it links the pair, and GLSL ES 1.00 takes no initialiser
// on a uniform. The page drops the initialiser from the text and sets the
// uniform to the value itself (gl/compile.js), where the value is a
// constant it can work out: a number, a bool, or a vector made of numbers.

import { evaluate } from '../source/evaluate.js';
import { scopeOf } from '../source/scope.js';
import { argsOf, calleeOf, qualifiersOf, trimmedEnd, typeOf, visitTree } from '../source/tree.js';

const sizes = { vec2: 2, vec3: 3, vec4: 4, ivec2: 2, ivec3: 3, ivec4: 4, bvec2: 2, bvec3: 3, bvec4: 4 };

// A constant's value as the uniform's setter takes it, or null.
function valueOf(init, type, known) {
    const number = (node) => {
        if (node.type === 'bool_constant') {
            return node.token === 'true' ? 1 : 0;
        }
        const { value } = evaluate(node, known);
        return Number.isFinite(value) ? value : null;
    };
    if (['float', 'int', 'bool'].includes(type)) {
        return number(init);
    }
    const size = sizes[type];
    if (!size || init.type !== 'function_call' || calleeOf(init) !== type) {
        return null;
    }
    const parts = argsOf(init).map(number);
    const values = parts.length === 1 ? Array(size).fill(parts[0]) : parts;
    return values.length === size && values.every((v) => v !== null) ? values : null;
}

// { problems, edits, uniforms: { name: value } } of a reading's uniforms.
export function uniformInitialisers(reading) {
    const found = { problems: [], edits: [], uniforms: {} };
    const known = scopeOf(reading).constant;
    visitTree(reading.tree.program, {
        declarator_list: (list) => {
            if (!qualifiersOf(list).includes('uniform')) {
                return;
            }
            for (const d of list.declarations.filter((one) => one.initializer)) {
                const value = d.quantifier ? null : valueOf(d.initializer, typeOf(list), known);
                const place = reading.map(d.equal.location.start.offset, trimmedEnd(reading.expanded, d.initializer));
                const name = d.identifier.identifier;
                if (value === null || !place) {
                    const why = value === null ? 'a value the page can work out' : 'text of its own (a macro wrote it)';
                    const message = `takes no initialiser on a uniform ("${name} = …"), and the page can set only ${why}`;
                    found.problems.push({ who: 'webgl', message, node: d.equal });
                    continue;
                }
                found.edits.push({ start: place[0], end: place[1], insert: '' });
                found.uniforms[name] = value;
            }
        },
    });
    return found;
}
