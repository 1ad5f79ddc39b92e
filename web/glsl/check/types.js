// The type checker: the types of a source's expressions, where they are
// plain to see, with its declarations in scope. It finds where GLSL 1.20
// turns an int into a float (found: [{ node, to }]), where the program's
// compiler refuses the int instead (refusals: [{ node, message }]), and its
// divisions of an int by an int (divisions: [node]).
//
// A scope is plain data ({ bindings, parent }); statements are visited with
// the parser's visit, each expression typed once where it stands.

import { argsOf, calleeOf, functionName, specifierName, typeOf, visitTree } from '../source/tree.js';
import { functionTypes, types, variableTypes } from './builtins.js';

const scalarOf = (t) => (t.startsWith('ivec') ? 'int' : t.startsWith('bvec') ? 'bool' : t.startsWith('vec') ? 'float' : t);
const sizeOf = (t) => (/vec(\d)$/.test(t) ? Number(t.slice(-1)) : 1);
const vectorOf = (scalar, n) => (n === 1 ? scalar : { float: 'vec', int: 'ivec', bool: 'bvec' }[scalar] + n);
const isFloaty = (t) => Boolean(t) && (t === 'float' || /^vec\d$/.test(t) || /^mat\d$/.test(t));
const isInty = (t) => Boolean(t) && (t === 'int' || /^ivec\d$/.test(t));
const floatOf = (t) => (t === 'int' ? 'float' : `vec${t.slice(-1)}`);
const isMatrix = (t) => /^mat/.test(t);

const scopeIn = (parent) => ({ bindings: new Map(), parent });
function lookup(st, name) {
    for (let s = st.scope; s; s = s.parent) {
        if (s.bindings.has(name)) {
            return s.bindings.get(name);
        }
    }
    return null;
}
const declare = (st, name, type) => st.scope.bindings.set(name, type);

// Records the conversion of an int `node` of `type` where `want` is a float
// type that GLSL 1.20 turns it into; true if it does.
function convert(st, node, type, want) {
    if (isInty(type) && isFloaty(want) && (want === floatOf(type) || (type === 'int' && want !== 'float'))) {
        st.found.push({ node, to: floatOf(type) });
        return true;
    }
    return false;
}

function postfixed(st, node) {
    const base = typed(st, node.expression);
    const post = node.postfix;
    if (post.type === 'quantifier') {
        typed(st, post.expression);
        if (!base) {
            return null;
        }
        if (base.endsWith('[]')) {
            return base.slice(0, -2);
        }
        if (/^mat\d$/.test(base)) {
            return `vec${base.slice(-1)}`;
        }
        return /vec\d$/.test(base) ? scalarOf(base) : null;
    }
    if (post.type === 'field_selection') {
        return base && /vec\d$/.test(base) ? vectorOf(scalarOf(base), post.selection.identifier.length) : null;
    }
    return base; // ++ and --
}

function binary(st, node) {
    const op = node.operator.literal;
    let l = typed(st, node.left);
    let r = typed(st, node.right);
    if (op === '/' && l === 'int' && r === 'int') {
        st.divisions.push(node);
    }
    if (['&&', '||', '^^'].includes(op)) {
        return 'bool';
    }
    if (convert(st, node.left, l, r)) {
        l = floatOf(l);
    } else if (convert(st, node.right, r, l)) {
        r = floatOf(r);
    }
    if (['<', '>', '<=', '>=', '==', '!='].includes(op)) {
        return 'bool';
    }
    if (!l || !r) {
        return null;
    }
    if (l === r) {
        return l;
    }
    if (sizeOf(l) === 1 && !isMatrix(l)) {
        return r;
    }
    if (sizeOf(r) === 1 && !isMatrix(r)) {
        return l;
    }
    if (isMatrix(l) && /vec/.test(r)) {
        return r;
    }
    return /vec/.test(l) && isMatrix(r) ? l : null;
}

function called(st, node) {
    const name = calleeOf(node);
    const args = argsOf(node);
    const argTypes = args.map((a) => typed(st, a));
    if (types.has(name)) {
        return name; // a constructor takes ints as they are
    }
    const kind = functionTypes[name];
    if (kind) {
        args.forEach((arg, i) => isInty(argTypes[i]) && convert(st, arg, argTypes[i], floatOf(argTypes[i])));
        if (kind !== 'gen') {
            return kind;
        }
        const floats = argTypes.map((t) => (isInty(t) ? floatOf(t) : t)).filter(isFloaty);
        return floats.sort((a, b) => sizeOf(b) - sizeOf(a))[0] || null;
    }
    const overloads = st.functions.get(name);
    if (overloads && overloads.length === 1) {
        const { returns, params } = overloads[0];
        args.forEach((arg, i) => params[i] && convert(st, arg, argTypes[i], params[i]));
        return returns;
    }
    return overloads ? null : name; // a struct's constructor
}

function ternary(st, node) {
    typed(st, node.expression);
    const [l, r] = [typed(st, node.left), typed(st, node.right)];
    if (convert(st, node.left, l, r)) {
        return r;
    }
    if (convert(st, node.right, r, l)) {
        return l;
    }
    return l === r ? l : null;
}

function assigned(st, node) {
    const l = typed(st, node.left);
    const r = typed(st, node.right);
    if (r === 'int' && isFloaty(l) && node.operator.literal !== '=') {
        convert(st, node.right, r, 'float');
    } else if (l && r) {
        convert(st, node.right, r, l);
    }
    return l;
}

// An expression's type by its node type; null where it is not plain.
const typers = {
    int_constant: () => 'int',
    float_constant: () => 'float',
    bool_constant: () => 'bool',
    identifier: (st, node) => lookup(st, node.identifier),
    group: (st, node) => typed(st, node.expression),
    unary: (st, node) => {
        const t = typed(st, node.expression);
        return node.operator.literal === '!' ? 'bool' : t;
    },
    postfix: postfixed,
    binary,
    ternary,
    assignment: assigned,
    function_call: called,
    sequence: (st, node) => (node.expressions ? node.expressions.map((e) => typed(st, e)).pop() : null),
};

function typed(st, node) {
    const typer = node && typers[node.type];
    return typer ? typer(st, node) : null;
}

function declaration(st, list) {
    const type = typeOf(list);
    for (const d of list.declarations || []) {
        if (d.initializer) {
            const t = typed(st, d.initializer);
            if (t && type && !d.quantifier) {
                convert(st, d.initializer, t, type);
            }
        }
        declare(st, d.identifier.identifier, d.quantifier ? `${type}[]` : type);
    }
}

// The statements' handlers for the parser's visit: scopes opened by
// functions, compound statements and for loops; every expression that is
// reached (a statement's, a condition's) typed once, and not entered.
function handlers(st) {
    const inner = { enter: () => (st.scope = scopeIn(st.scope)), exit: () => (st.scope = st.scope.parent) };
    const expression = (node, path) => {
        typed(st, node);
        path.skip();
    };
    return {
        ...Object.fromEntries(Object.keys(typers).map((type) => [type, expression])),
        function: {
            enter(node) {
                const header = node.prototype.header;
                const returns = specifierName(header.returnType.specifier);
                const parameters = node.prototype.parameters || [];
                const params = parameters.map((p) => specifierName(p.specifier));
                const name = functionName(node);
                st.functions.set(name, [...(st.functions.get(name) || []), { returns, params }]);
                inner.enter();
                st.returning.push(returns);
                parameters.forEach((p, i) => p.identifier && declare(st, p.identifier.identifier, params[i]));
            },
            exit() {
                st.returning.pop();
                inner.exit();
            },
        },
        function_prototype: (node, path) => path.skip(),
        compound_statement: inner,
        declarator_list: (node, path) => {
            declaration(st, node);
            path.skip();
        },
        return_statement: (node, path) => {
            // No conversion here: the program's compiler refuses an int
            // returned from a float function.
            const t = typed(st, node.expression);
            const want = st.returning[st.returning.length - 1];
            if (isInty(t) && isFloaty(want)) {
                const message = `a ${want} function returns an int here, which the program's compiler does not turn into a float`;
                st.refusals.push({ node: node.expression, message });
            }
            path.skip();
        },
        for_statement: (node, path) => {
            // Its index is declared before its condition and body are read.
            inner.enter();
            visitTree(node.init, handlers(st));
            const condition = node.condition;
            typed(st, condition && condition.type === 'condition_expression' ? condition.initializer : condition);
            typed(st, node.operation);
            visitTree(node.body, handlers(st));
            inner.exit();
            path.skip();
        },
    };
}

// { found, refusals, divisions } of a tree.
export function typesOf(tree) {
    const st = { scope: scopeIn(scopeIn(null)), functions: new Map(), returning: [], found: [], refusals: [], divisions: [] };
    Object.entries(variableTypes).forEach(([name, type]) => st.scope.parent.bindings.set(name, type));
    visitTree(tree.program, handlers(st));
    return { found: st.found, refusals: st.refusals, divisions: st.divisions };
}
