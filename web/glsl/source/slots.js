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

// The numbers of "#define NAME number" lines whose NAME the code uses: a
// knob each, like a const's (the whole macro is the number). From the
// tokens, in the user's text; `inactive(line)` tells a line that the
// preprocessor drops.
export function macroSlots(reading, inactive) {
    const { tokens, code, lines } = reading;
    const used = new Set();
    const defines = [];
    tokens.forEach((t) => {
        const line = lines.lineOf(t.start);
        const directive = reading.directiveOn(line);
        if (!directive) {
            used.add(t.text);
            return;
        }
        // "#define NAME number", the number maybe negated.
        const number = directive.kind === 'define' && /^(-?)\s*(\d+\.?\d*(?:[eE][-+]?\d+)?|\.\d+(?:[eE][-+]?\d+)?)$/.exec(directive.args);
        if (number && t.kind === 'number' && !inactive(line)) {
            const sign = number[1] ? code.lastIndexOf('-', t.start) : t.start;
            const float = /[.eE]/.test(t.text);
            const value = (number[1] ? -1 : 1) * (float ? floatValue(t.text) : intValue(t.text));
            if (Number.isFinite(value)) {
                defines.push({
                    name: directive.name,
                    constant: directive.name,
                    type: float ? 'float' : 'int',
                    int: !float,
                    value,
                    start: sign,
                    end: t.end,
                    line,
                    macro: true,
                });
            }
        }
    });
    return defines.filter((d) => used.has(d.name));
}
