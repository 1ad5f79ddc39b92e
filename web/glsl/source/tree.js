// Questions about the parser's syntax tree that more than one place asks:
// what a node is, and a walk over it with each node's ancestors (the
// parser's own visit underneath).

import { parserLib } from './loader.js';

// The nodes from the root down to the one visited (the root first), from a
// visit's path.
export function ancestorsOf(path) {
    const found = [];
    for (let p = path.parentPath; p; p = p.parentPath) {
        if (p.node && !Array.isArray(p.node)) {
            found.unshift(p.node);
        }
    }
    return found;
}

const listType = '(a list of nodes)';

// Visits `root` (a node or an array of them) with handlers keyed by node
// type, each called as handler(node, path) parents first; '*' is called for
// every node. A handler may call path.skip() to leave the node's children
// (its exit is then not called); { enter, exit } handlers are called on
// the way down and up.
export function visitTree(root, handlers) {
    if (!root) {
        return;
    }
    const all = handlers['*'];
    const visitors = new Proxy(
        {},
        {
            get: (_, type) => {
                const own = handlers[type];
                if (type === listType || (!own && !all)) {
                    return undefined;
                }
                return {
                    enter: (path) => {
                        all?.(path.node, path);
                        if (own && !path.skipped) {
                            (own.enter || own)(path.node, path);
                        }
                    },
                    exit: own && own.exit ? (path) => own.exit(path.node, path) : undefined,
                };
            },
        },
    );
    parserLib().visit(Array.isArray(root) ? { type: listType, nodes: root } : root, visitors);
}

// The name a function call calls: a built-in's or a user function's.
export function calleeOf(call) {
    const id = call.identifier;
    if (id.type === 'identifier') {
        return id.identifier;
    }
    const named = id.specifier;
    return named && (named.identifier || named.token);
}

// A type specifier's name ("float", "vec3", a struct's name).
export const specifierName = (specifier) =>
    specifier && specifier.specifier && (specifier.specifier.token || specifier.specifier.identifier);

// A declaration's type name.
export const typeOf = (list) => specifierName(list.specified_type && list.specified_type.specifier);

// A declaration's qualifier words ("const", "uniform", ...).
export const qualifiersOf = (list) => ((list.specified_type && list.specified_type.qualifiers) || []).map((q) => q.token);

// A declaration's "const" keyword node, or undefined.
export const constKeyword = (list) => ((list.specified_type && list.specified_type.qualifiers) || []).find((q) => q.token === 'const');

export const isConst = (list) => Boolean(constKeyword(list));

// A call's arguments, without the commas between them.
export const argsOf = (call) => (call.args || []).filter((a) => !(a.type === 'literal' && a.literal === ','));

// The name a function defines.
export const functionName = (fn) => fn.prototype.header.name.identifier;

// The root name an expression writes to (an assignment's, or ++ and --'s),
// through fields, indices and brackets; null when it writes none (or there
// is none: an empty statement's).
export const writtenName = (node) => writtenTarget(node)?.identifier ?? null;

// The identifier node of the root name an expression writes to, or null.
export function writtenTarget(node) {
    let target = null;
    if (!node) {
        return null;
    }
    if (node.type === 'assignment') {
        target = node.left;
    } else if ((node.type === 'unary' || node.type === 'postfix') && ['++', '--'].includes((node.operator || node.postfix || {}).literal)) {
        target = node.expression;
    }
    while (target && (target.type === 'postfix' || target.type === 'group')) {
        target = target.expression;
    }
    return target && target.type === 'identifier' ? target : null;
}

// Where a node's own text ends in the expanded text, its trailing blanks
// left out.
export const trimmedEnd = (expanded, node) => {
    const { start, end } = spanOf(node);
    return start.offset + expanded.slice(start.offset, end.offset).trimEnd().length;
};

// A node's location, made from its parts' where it has none of its own (the
// parser gives a binary expression none): { start: { offset, line }, end:
// { offset } }, or null.
export function spanOf(node) {
    if (node.location) {
        return node.location;
    }
    let start = null;
    let end = null;
    visitTree(node, {
        '*': (inner) => {
            const at = inner.location;
            if (at && (!start || at.start.offset < start.offset)) {
                start = at.start;
            }
            if (at && (!end || at.end.offset > end.offset)) {
                end = at.end;
            }
        },
    });
    return start && { start, end };
}
