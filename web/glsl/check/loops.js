// A source's for loops, each header read once: how many times the loop runs
// (counted through the loops around it and the loops around every call of
// the function it is in), and whether WebGL 1 can run it (GLSL ES 1.00's
// appendix A: one int or float index set from a constant, compared with a
// constant, stepped by a constant, never changed in the body).
//
// Above maxLoopRuns for one pixel a frame cannot be drawn in the budget on
// any machine (480 000 pixels times a million runs of even the cheapest
// body), and drawing a single pixel of it can take longer than the page can
// wait: such a pair is refused unseen (processes/build.js).

import { remember } from '../source/reading.js';
import { evaluate } from '../source/evaluate.js';
import { scopeOf } from '../source/scope.js';
import { ancestorsOf, calleeOf, functionName, typeOf, visitTree, writtenName } from '../source/tree.js';

export const maxLoopRuns = 1e6;

const relational = ['<', '>', '<=', '>=', '==', '!='];

// What a for loop's header says, its names' values as the scope has them.
function headerOf(loop, known) {
    const init = loop.init;
    const declared = init && init.type === 'declarator_list' && init.declarations.length === 1 ? init.declarations[0] : null;
    const index = declared && declared.identifier.identifier;
    const condition = loop.condition && loop.condition.type === 'binary' ? loop.condition : null;
    const op = loop.operation;
    let step = { kind: null, constant: false, value: NaN };
    if (op && (op.type === 'unary' || op.type === 'postfix') && op.expression && op.expression.identifier === index) {
        const sign = (op.operator || op.postfix).literal;
        step = { kind: 'unary', constant: true, value: sign === '++' ? 1 : sign === '--' ? -1 : NaN };
    } else if (op && op.type === 'assignment' && op.left.identifier === index && ['+=', '-='].includes(op.operator.literal)) {
        const by = evaluate(op.right, known);
        step = { kind: 'assign', constant: by.constant, value: by.value * (op.operator.literal === '-=' ? -1 : 1) };
    }
    let assignedInBody = false;
    visitTree(loop.body, { '*': (node) => (assignedInBody ||= index !== null && writtenName(node) === index) });
    return {
        line: loop.for.location.start.line,
        index,
        type: declared ? typeOf(init) : null,
        from: evaluate(declared && declared.initializer, known),
        compare:
            condition && condition.left.type === 'identifier' && condition.left.identifier === index ? condition.operator.literal : null,
        to: evaluate(condition && condition.right, known),
        step,
        assignedInBody,
    };
}

// The times a loop runs by its header; NaN when it cannot be told.
function runsOf(h) {
    const { from, to, step, compare } = h;
    if (!h.index || !compare || ![from.value, to.value, step.value].every(Number.isFinite) || step.value === 0) {
        return NaN;
    }
    const span = (to.value - from.value) / step.value;
    const runs = { '<': Math.ceil(span), '>': Math.ceil(span), '<=': Math.floor(span) + 1, '>=': Math.floor(span) + 1, '!=': span }[
        compare
    ];
    return runs === undefined ? NaN : Math.max(0, runs);
}

// Why a loop with this header would never end, or null where it ends (or
// its count cannot be told from the header): a step of 0, a step away from
// its bound while the condition holds, a != it steps over, a float step too
// small to change the index near its bound. (A loop whose index is written
// in its body may end or not: WebGL 1 cannot run it either way, appendix A.)
function neverEnds(h) {
    const { from, to, step, compare } = h;
    if (!h.index || !compare || h.assignedInBody) {
        return null;
    }
    if (![from.value, to.value, step.value].every(Number.isFinite)) {
        return null;
    }
    const holds = { '<': from.value < to.value, '<=': from.value <= to.value, '>': from.value > to.value, '>=': from.value >= to.value }[
        compare
    ];
    if (step.value === 0 && (holds || (compare === '!=' && from.value !== to.value))) {
        return 'its step is 0';
    }
    if (holds && (compare[0] === '<' ? step.value < 0 : step.value > 0)) {
        return `it steps away from its bound (${h.index} ${compare} ${to.value})`;
    }
    const span = (to.value - from.value) / step.value;
    if (compare === '!=' && (span < 0 || !Number.isInteger(span))) {
        return `its steps pass ${to.value} without landing on it, so ${h.index} != ${to.value} always holds`;
    }
    const stuck = (v) => Math.fround(Math.fround(v) + step.value) === Math.fround(v);
    if (h.type === 'float' && (holds || compare === '!=') && (stuck(from.value) || stuck(to.value))) {
        return `its float step ${step.value} is too small to change ${h.index} near ${stuck(from.value) ? from.value : to.value}`;
    }
    return null;
}

// Whether GLSL ES 1.00 can run a loop with this header.
const esCanRun = (h) =>
    Boolean(h.index) &&
    ['int', 'float'].includes(h.type) &&
    h.from.constant &&
    relational.includes(h.compare) &&
    h.to.constant &&
    (h.step.kind === 'unary' || (h.step.kind === 'assign' && h.step.constant)) &&
    !h.assignedInBody;

// How many times a function runs for a pixel: the sum over every call of it
// from main on (GLSL has no recursion; a cycle counts as unknown).
function timesOf(functions) {
    const times = new Map([['main', 1]]);
    const count = (name, visiting) => {
        if (times.has(name)) {
            return times.get(name);
        }
        if (visiting.has(name)) {
            return NaN;
        }
        visiting.add(name);
        let sum = 0;
        // Every call counts: a(a(x)) runs a twice for each run of its caller.
        for (const [caller, f] of functions) {
            for (const call of f.calls.filter((c) => c.callee === name)) {
                sum += count(caller, visiting) * call.around;
            }
        }
        visiting.delete(name);
        times.set(name, sum);
        return sum;
    };
    return (name) => count(name, new Set());
}

// { loops: [{ line, keyword, runs, es, never }], heaviest: { runs, line,
// keyword } or null, unbounded: the first loop WebGL 1 cannot run, or null }.
function loopsOf(reading) {
    const known = scopeOf(reading).constant;
    const runs = new Map(); // loop node -> its runs
    const functions = new Map(); // name -> { loops: [{ runs, line }], calls: [{ callee, around }] }
    const loops = [];
    const place = (node, path) => {
        const ancestors = ancestorsOf(path);
        const fn = ancestors.find((a) => a.type === 'function');
        if (!fn) {
            return null;
        }
        const name = functionName(fn);
        if (!functions.has(name)) {
            functions.set(name, { loops: [], calls: [] });
        }
        // The product of the runs of the for loops around it (their bodies, not their headers).
        const around = ancestors
            .filter((a, i) => a.type === 'for_statement' && ancestors[i + 1] === a.body)
            .reduce((p, a) => p * runs.get(a), 1);
        return { own: functions.get(name), around };
    };
    visitTree(reading.tree, {
        for_statement: (node, path) => {
            const h = headerOf(node, known);
            runs.set(node, runsOf(h));
            loops.push({ line: h.line, keyword: node.for, runs: runs.get(node), es: esCanRun(h), never: neverEnds(h) });
            const at = place(node, path);
            at?.own.loops.push({ runs: runs.get(node) * at.around, line: h.line, keyword: node.for });
        },
        function_call: (node, path) => {
            const at = place(node, path);
            at?.own.calls.push({ callee: calleeOf(node), around: at.around });
        },
    });
    const times = timesOf(functions);
    let heaviest = null;
    for (const [name, f] of functions) {
        const t = times(name);
        for (const loop of t > 0 ? f.loops : []) {
            const n = loop.runs * t;
            if (Number.isFinite(n) && (!heaviest || n > heaviest.runs)) {
                heaviest = { runs: n, line: loop.line, keyword: loop.keyword };
            }
        }
    }
    return { loops, heaviest, unbounded: loops.find((l) => !l.es) || null };
}

// The loop facts of a reading (none where it has no tree or no for loop).
export const loopFacts = (reading) =>
    remember(reading, 'loops', () =>
        reading.hasLoops && reading.tree ? loopsOf(reading) : { loops: [], heaviest: null, unbounded: null },
    );

// The loop that runs most for one pixel: { runs, line }, or null.
export const heaviestLoop = (reading) => loopFacts(reading).heaviest;

// The heaviest loop when it runs more than any frame affords, or null.
export function tooManyRuns(reading) {
    const loop = heaviestLoop(reading);
    return loop && loop.runs > maxLoopRuns ? loop : null;
}
