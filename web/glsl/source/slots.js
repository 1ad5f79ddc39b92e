// The knobs' numbers in a tree: every const float or int scalar or vector
// whose value is written as literals. Each number a knob can turn is a slot:
// { name ("gain", "tint.y"), constant, type, int, value, start, end, line },
// start and end bounding its text (sign included) in the user's text. A
// number that came out of a macro has no place there and no slot.

import { floatValue, intValue } from './evaluate.js';
import { argsOf, calleeOf, isConst, typeOf, visitTree } from './tree.js';

const componentNames = ['x', 'y', 'z', 'w'];
const knobTypes = { float: 1, int: 1, vec2: 2, vec3: 3, vec4: 4, ivec2: 2, ivec3: 3, ivec4: 4 };

// A literal number, maybe negated: { value, node, sign } or null.
function literalOf(node) {
    if (node.type === 'float_constant' || node.type === 'int_constant') {
        const value = node.type === 'float_constant' ? floatValue(node.token) : intValue(node.token);
        return Number.isFinite(value) ? { value, node, sign: null } : null;
    }
    if (node.type === 'unary' && (node.operator.literal === '-' || node.operator.literal === '+')) {
        const inner = literalOf(node.expression);
        if (inner && !inner.sign) {
            return { value: node.operator.literal === '-' ? -inner.value : inner.value, node: inner.node, sign: node.operator };
        }
    }
    return null;
}

// The literals of one declared constant of a type with `size` components,
// or null where its value is not written as literals.
function literalsOf(declaration, type, size) {
    const init = declaration.initializer;
    if (!init || declaration.quantifier) {
        return null;
    }
    let literals = null;
    if (size === 1) {
        literals = [literalOf(init)];
    } else if (init.type === 'function_call' && calleeOf(init) === type) {
        literals = argsOf(init).map(literalOf);
    }
    return literals && literals.length === size && literals.every(Boolean) ? literals : null;
}

// map: the expanded text's positions in the user's text.
export function slotsOf(tree, map) {
    const slots = [];
    visitTree(tree, {
        declarator_list: (node) => {
            const type = typeOf(node);
            const size = knobTypes[type];
            if (!isConst(node) || !size) {
                return;
            }
            for (const declaration of node.declarations) {
                const name = declaration.identifier.identifier;
                (literalsOf(declaration, type, size) || []).forEach((literal, i) => {
                    const from = (literal.sign || literal.node).location.start.offset;
                    const place = map(from, literal.node.location.start.offset + literal.node.token.length);
                    if (place) {
                        slots.push({
                            name: size === 1 ? name : `${name}.${componentNames[i]}`,
                            constant: name,
                            type,
                            int: type === 'int' || type.startsWith('ivec'),
                            value: literal.value,
                            start: place[0],
                            end: place[1],
                            line: literal.node.location.start.line,
                        });
                    }
                });
            }
        },
    });
    return slots;
}
