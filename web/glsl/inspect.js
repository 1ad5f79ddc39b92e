// The inspector's sources: what a fragment source's values at one pixel are,
// and the source rewritten so that the pair itself draws one of them.
//
// inspectables(text) lists, in source order, every uniform and varying the
// source declares and reads, then every variable declared in its main (in
// nested blocks and loop headers too): { name, type, kind, line, inLoop,
// chunks }, `chunks` the draws of four floats that its value takes (a mat3
// takes three, one a column; a sampler none).
//
// inspectSource(text, items) is the user's source with main renamed, each
// value captured into a global after every statement that can change it
// (so a variable set inside a loop holds what the loop's last run left),
// when the uniform sd_which names its slot, and a new main that runs the
// user's and writes that global as the colour: { text, slots: [{ item,
// chunk, which, floats }] }, a slot a draw. The lines stay the user's one
// for one, so a log still points at them. Null where the reader has no
// tree, or a place to capture is a macro's.

import { trimmedEnd } from './dialect.js';
import { applyEdits, read, typeOf, walk } from './reader.js';

const components = { float: 1, int: 1, bool: 1, vec2: 2, vec3: 3, vec4: 4, ivec2: 2, ivec3: 3, ivec4: 4, bvec2: 2, bvec3: 3, bvec4: 4 };
const columns = { mat2: 2, mat3: 3, mat4: 4 };

// Floats a type's value has, and how many draws of four it takes.
export function floatsOf(type) {
    if (components[type]) {
        return components[type];
    }
    return columns[type] ? columns[type] * columns[type] : 0;
}
const chunksOf = (type) => (columns[type] === 2 ? 1 : columns[type] ? columns[type] : components[type] ? 1 : 0);

const qualifiersOf = (list) => ((list.specified_type && list.specified_type.qualifiers) || []).map((q) => q.token);
const mainOf = (tree) => tree.program.find((n) => n.type === 'function' && n.prototype.header.name.identifier === 'main' && n.body);

export function inspectables(text) {
    const reading = read(text);
    if (!reading.tree) {
        return [];
    }
    const { tree } = reading;
    const main = mainOf(tree);
    if (!main) {
        return [];
    }
    const read_ = new Set();
    walk(tree.program, (node) => {
        if (node.type === 'identifier') {
            read_.add(node.identifier);
        }
    });
    const items = [];
    for (const node of tree.program) {
        const list = node.type === 'declaration_statement' ? node.declaration : null;
        if (!list || list.type !== 'declarator_list') {
            continue;
        }
        const kind = ['uniform', 'varying'].find((q) => qualifiersOf(list).includes(q));
        const type = typeOf(list);
        if (!kind) {
            continue;
        }
        for (const d of list.declarations) {
            const name = d.identifier.identifier;
            // Read: named anywhere beyond its own declaration.
            if (!d.quantifier && read_.has(name) && usesOf(tree, name) > 1) {
                items.push({ name, type, kind, line: d.identifier.location.start.line, inLoop: false, chunks: chunksOf(type) });
            }
        }
    }
    walk(main.body, (node, ancestors) => {
        if (node.type !== 'declarator_list') {
            return;
        }
        const type = typeOf(node);
        const inLoop = ancestors.some((a) => ['for_statement', 'while_statement', 'do_statement'].includes(a.type));
        for (const d of node.declarations) {
            if (!d.quantifier && floatsOf(type)) {
                items.push({
                    name: d.identifier.identifier,
                    type,
                    kind: 'variable',
                    line: d.identifier.location.start.line,
                    inLoop,
                    chunks: chunksOf(type),
                });
            }
        }
    });
    // Set inside a loop: what the loop's last run left.
    const loops = ['for_statement', 'while_statement', 'do_statement'];
    walk(main.body, (node, ancestors) => {
        const name = node.type === 'expression_statement' ? written(node.expression) : null;
        if (name && ancestors.some((a) => loops.includes(a.type))) {
            items.filter((item) => item.name === name).forEach((item) => (item.inLoop = true));
        }
    });
    // Each name once: the first declaration in source order.
    const seen = new Set();
    return items.filter((item) => !seen.has(item.name) && seen.add(item.name));
}

function usesOf(tree, name) {
    let count = 0;
    walk(tree.program, (node) => {
        if (node.type === 'identifier' && node.identifier === name) {
            ++count;
        }
    });
    return count;
}

// Where a browser has no float target, one component of the value is
// written as the four bytes of its float32 (little-endian), exactly: the
// exponent found by log2 and checked against exp2, the mantissa an integer
// below 2^23 by a division by a power of two. Zero and the numbers below
// float32's smallest normal are written as zero, infinities and NaN as
// themselves.
const byteWriter = `uniform bool sd_bytes;
uniform int sd_component;
vec4 sd_bytesOf(int component) {
    float v = component == 0 ? sd_inspected.x : component == 1 ? sd_inspected.y : component == 2 ? sd_inspected.z : sd_inspected.w;
    if (v != v) {
        return vec4(0.0, 0.0, 192.0, 127.0) / 255.0;
    }
    float a = abs(v);
    float high = v < 0.0 ? 128.0 : 0.0;
    if (a < 1.17549435e-38) {
        return vec4(0.0, 0.0, 0.0, high) / 255.0;
    }
    if (a > 3.40282347e38) {
        return vec4(0.0, 0.0, 128.0, high + 127.0) / 255.0;
    }
    float e = floor(log2(a));
    if (exp2(e) > a) {
        e -= 1.0;
    }
    if (exp2(e + 1.0) <= a) {
        e += 1.0;
    }
    float m = (a / exp2(e) - 1.0) * 8388608.0;
    float biased = e + 127.0;
    return vec4(mod(m, 256.0), mod(floor(m / 256.0), 256.0), mod(biased, 2.0) * 128.0 + floor(m / 65536.0), high + floor(biased / 2.0)) / 255.0;
}`;

// The value of `name` (of `type`) as four floats, draw `chunk` of it.
function packed(name, type, chunk) {
    const n = columns[type];
    if (n === 2) {
        return `vec4(${name}[0], ${name}[1])`;
    }
    if (n) {
        return n === 4 ? `${name}[${chunk}]` : `vec4(${name}[${chunk}], 0.0)`;
    }
    const size = components[type];
    const floats = type.startsWith('b')
        ? `vec${size === 1 ? '' : size}(${name})`.replace('vec(', 'float(')
        : type.startsWith('i')
          ? `vec${size}(${name})`
          : name;
    const value = type === 'int' || type === 'bool' ? `float(${name})` : floats;
    const pad = ['', ', 0.0, 0.0, 0.0', ', 0.0, 0.0', ', 0.0', ''][size];
    return size === 4 ? value : `vec4(${value}${pad})`;
}

// The root name a statement's expression writes to, if any.
function written(node) {
    let target = null;
    if (node.type === 'assignment') {
        target = node.left;
    } else if ((node.type === 'unary' || node.type === 'postfix') && ['++', '--'].includes((node.operator || node.postfix || {}).literal)) {
        target = node.expression;
    }
    while (target && (target.type === 'postfix' || target.type === 'group')) {
        target = target.expression;
    }
    return target && target.type === 'identifier' ? target.identifier : null;
}

export function inspectSource(text, items) {
    const reading = read(text);
    const main = reading.tree && mainOf(reading.tree);
    if (!main) {
        return null;
    }
    // One slot a draw: an item, or a column of a matrix.
    const slots = [];
    for (const item of items) {
        for (let chunk = 0; chunk < item.chunks; ++chunk) {
            const floats = columns[item.type] === 2 ? 4 : columns[item.type] || components[item.type];
            slots.push({ item, chunk, which: slots.length, floats });
        }
    }
    const captures = (item) =>
        slots
            .filter((slot) => slot.item === item)
            .map((slot) => ` if (sd_which == ${slot.which}) sd_inspected = ${packed(item.name, item.type, slot.chunk)};`)
            .join('');
    const edits = [];
    const at = (offset) => {
        const place = reading.map(offset - 1, offset);
        return place ? place[1] : null;
    };
    const name = main.prototype.header.name;
    const nameAt = reading.map(name.location.start.offset, name.location.start.offset + 4);
    const open = at(main.body.lb.location.start.offset + 1);
    const functionStart = reading.map(main.location.start.offset, main.location.start.offset + 1);
    if (!nameAt || open === null || !functionStart) {
        return null;
    }
    edits.push({ start: nameAt[0], end: nameAt[1], insert: 'sd_main' });
    edits.push({ start: functionStart[0], end: functionStart[0], insert: 'uniform int sd_which; vec4 sd_inspected = vec4(0.0); ' });
    let failed = false;
    const insertAt = (offset, insert) => {
        const place = at(offset);
        if (place === null) {
            failed = true;
        } else {
            edits.push({ start: place, end: place, insert });
        }
    };
    for (const item of items) {
        if (!item.chunks) {
            continue;
        }
        if (item.kind !== 'variable') {
            insertAt(main.body.lb.location.start.offset + 1, captures(item));
            continue;
        }
        walk(main.body, (node, ancestors) => {
            const parent = ancestors[ancestors.length - 1];
            const declares =
                node.type === 'declaration_statement' &&
                node.declaration.declarations &&
                node.declaration.declarations.some((d) => d.identifier.identifier === item.name);
            const writes = node.type === 'expression_statement' && written(node.expression) === item.name;
            const loopIndex =
                node.type === 'declarator_list' &&
                parent &&
                parent.type === 'for_statement' &&
                parent.init === node &&
                node.declarations.some((d) => d.identifier.identifier === item.name);
            if (declares || writes) {
                insertAt(trimmedEnd(reading, node), captures(item));
            } else if (loopIndex) {
                // A loop's own index, taken at the start of each run.
                if (parent.body.type === 'compound_statement') {
                    insertAt(parent.body.lb.location.start.offset + 1, captures(item));
                } else {
                    failed = true;
                }
            }
        });
    }
    if (failed) {
        return null;
    }
    const rewritten = applyEdits(text, edits);
    return {
        text: `${rewritten}\n${byteWriter}\nvoid main() {\n    sd_main();\n    gl_FragColor = sd_bytes ? sd_bytesOf(sd_component) : sd_inspected;\n}\n`,
        slots,
    };
}
