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
// tree, or a place to capture is a macro's. The text is the program's
// language still: the page adapts it for WebGL, the program's own driver
// builds it as it stands (scripts/program-inspector.mjs).

import { byteWriter } from './byte-writer.js';
import { applyEdits } from './reader.js';
import { ancestorsOf, functionName, qualifiersOf, trimmedEnd, typeOf, visitTree, writtenName } from './source/tree.js';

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

const mainOf = (tree) => tree.program.find((n) => n.type === 'function' && functionName(n) === 'main' && n.body);
const loops = ['for_statement', 'while_statement', 'do_statement'];

export function inspectables(reading) {
    if (!reading.tree) {
        return [];
    }
    const { tree } = reading;
    const main = mainOf(tree);
    if (!main) {
        return [];
    }
    const uses = new Map(); // name -> times named
    visitTree(tree.program, { identifier: (node) => uses.set(node.identifier, (uses.get(node.identifier) || 0) + 1) });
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
            if (!d.quantifier && uses.get(name) > 1) {
                items.push({ name, type, kind, line: d.identifier.location.start.line, inLoop: false, chunks: chunksOf(type) });
            }
        }
    }
    const inALoop = (path) => ancestorsOf(path).some((a) => loops.includes(a.type));
    const written = [];
    visitTree(main.body, {
        declarator_list: (node, path) => {
            const type = typeOf(node);
            for (const d of node.declarations) {
                if (!d.quantifier && floatsOf(type)) {
                    const line = d.identifier.location.start.line;
                    items.push({
                        name: d.identifier.identifier,
                        type,
                        kind: 'variable',
                        line,
                        inLoop: inALoop(path),
                        chunks: chunksOf(type),
                    });
                }
            }
        },
        // Set inside a loop: what the loop's last run left.
        expression_statement: (node, path) => writtenName(node.expression) && inALoop(path) && written.push(writtenName(node.expression)),
    });
    items.filter((item) => written.includes(item.name)).forEach((item) => (item.inLoop = true));
    // Each name once: the first declaration in source order.
    const seen = new Set();
    return items.filter((item) => !seen.has(item.name) && seen.add(item.name));
}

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

// One slot a draw: an item, or a column of a matrix.
function slotsOf(items) {
    const slots = [];
    for (const item of items) {
        for (let chunk = 0; chunk < item.chunks; ++chunk) {
            const floats = columns[item.type] === 2 ? 4 : columns[item.type] || components[item.type];
            slots.push({ item, chunk, which: slots.length, floats });
        }
    }
    return slots;
}

// The places where a variable's value is captured: after its declaration
// and after every statement that writes it, and a loop index's at the start
// of each run. Offsets in the expanded text; null where one cannot be.
function placesOf(main, item, expanded) {
    const places = [];
    let failed = false;
    const names = (list) => list && list.declarations && list.declarations.some((d) => d.identifier.identifier === item.name);
    visitTree(main.body, {
        '*': (node, path) => {
            const parent = path.parent;
            if (
                (node.type === 'declaration_statement' && names(node.declaration)) ||
                (node.type === 'expression_statement' && writtenName(node.expression) === item.name)
            ) {
                places.push(trimmedEnd(expanded, node));
            } else if (
                node.type === 'declarator_list' &&
                parent &&
                parent.type === 'for_statement' &&
                parent.init === node &&
                names(node)
            ) {
                // A loop's own index, taken at the start of each run.
                if (parent.body.type === 'compound_statement') {
                    places.push(parent.body.lb.location.start.offset + 1);
                } else {
                    failed = true;
                }
            }
        },
    });
    return failed ? null : places;
}

// An item's value from its slots' floats (floatsAt(slot): the four floats
// that slot's draw wrote): its floats, or booleans for a bool type.
export function itemValue(item, slots, floatsAt) {
    const floats = slots.filter((s) => s.item === item).flatMap((slot) => [...floatsAt(slot)].slice(0, slot.floats));
    return item.type.startsWith('b') ? floats.map((f) => f !== 0) : floats;
}

// Where the new main writes the value: where the source writes its colour
// (its own "out vec4", gl_FragData[0] or gl_FragColor), since a compiler
// may refuse a stage that writes two of them.
function colourOut(reading) {
    for (const node of reading.tree.program) {
        const list = node.type === 'declaration_statement' ? node.declaration : null;
        if (list && list.type === 'declarator_list' && qualifiersOf(list).includes('out') && list.declarations?.length) {
            return list.declarations[0].identifier.identifier;
        }
    }
    return reading.tokens.some((t) => t.text === 'gl_FragData') ? 'gl_FragData[0]' : 'gl_FragColor';
}

export function inspectSource(reading, items) {
    const main = reading.tree && mainOf(reading.tree);
    if (!main) {
        return null;
    }
    const slots = slotsOf(items);
    const captures = (item) =>
        slots
            .filter((slot) => slot.item === item)
            .map((slot) => ` if (sd_which == ${slot.which}) sd_inspected = ${packed(item.name, item.type, slot.chunk)};`)
            .join('');
    // An offset of the expanded text, in the user's (just after the character before it).
    const at = (offset) => {
        const place = reading.map(offset - 1, offset);
        return place ? place[1] : null;
    };
    const name = main.prototype.header.name;
    const nameAt = reading.map(name.location.start.offset, name.location.start.offset + 4);
    const bodyStart = main.body.lb.location.start.offset + 1;
    const functionStart = reading.map(main.location.start.offset, main.location.start.offset + 1);
    if (!nameAt || at(bodyStart) === null || !functionStart) {
        return null;
    }
    const edits = [
        { start: nameAt[0], end: nameAt[1], insert: 'sd_main' },
        { start: functionStart[0], end: functionStart[0], insert: 'uniform int sd_which; vec4 sd_inspected = vec4(0.0); ' },
    ];
    for (const item of items.filter((i) => i.chunks)) {
        const places = item.kind === 'variable' ? placesOf(main, item, reading.expanded) : [bodyStart];
        const own = (places || [null]).map(at);
        if (own.includes(null)) {
            return null;
        }
        own.forEach((place) => edits.push({ start: place, end: place, insert: captures(item) }));
    }
    const rewritten = applyEdits(reading.text, edits);
    const out = colourOut(reading);
    return {
        text: `${rewritten}\n${byteWriter}\nvoid main() {\n    sd_main();\n    ${out} = sd_bytes ? sd_bytesOf(sd_component) : sd_inspected;\n}\n`,
        slots,
    };
}
