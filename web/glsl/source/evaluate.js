// The one constant evaluator: whether an expression is a constant
// expression (literals, const names and built-in calls of those, as GLSL ES
// counts them) and, where it is a number made of literals, int() and
// float() of those and the known constants' values, that number; `int`
// where it is an int, whose divisions drop their fraction.

import { argsOf, calleeOf } from './tree.js';

// The value of an int literal's text (decimal, octal or hex), or NaN.
export function intValue(token) {
    if (/^0[xX][0-9a-fA-F]+$/.test(token)) {
        return parseInt(token.slice(2), 16);
    }
    if (/^0[0-7]+$/.test(token)) {
        return parseInt(token, 8);
    }
    return /^\d+$/.test(token) ? Number(token) : NaN;
}

export const floatValue = (token) => (/^(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?$/.test(token) ? Number(token) : NaN);

const arithmetic = {
    '+': (a, b) => a + b,
    '-': (a, b) => a - b,
    '*': (a, b) => a * b,
    '/': (a, b, int) => (b === 0 ? NaN : int ? Math.trunc(a / b) : a / b),
};

const evaluators = {
    int_constant: (node) => ({ constant: true, value: intValue(node.token), int: true }),
    float_constant: (node) => ({ constant: true, value: floatValue(node.token) }),
    bool_constant: () => ({ constant: true, value: NaN }),
    identifier: (node, known) => known(node),
    group: (node, known) => evaluate(node.expression, known),
    unary: (node, known) => {
        const inner = evaluate(node.expression, known);
        const op = node.operator.literal;
        return { constant: inner.constant, value: op === '-' ? -inner.value : op === '+' ? inner.value : NaN, int: inner.int };
    },
    binary: (node, known) => {
        const [a, b] = [evaluate(node.left, known), evaluate(node.right, known)];
        const op = arithmetic[node.operator.literal];
        const int = Boolean(a.int && b.int);
        return { constant: a.constant && b.constant, value: op ? op(a.value, b.value, int) : NaN, int };
    },
    function_call: (node, known) => {
        const args = argsOf(node).map((a) => evaluate(a, known));
        const callee = calleeOf(node);
        const cast = (callee === 'int' || callee === 'float') && args.length === 1;
        return {
            constant: !/^texture/.test(callee) && args.every((a) => a.constant),
            value: !cast ? NaN : callee === 'int' ? Math.trunc(args[0].value) : args[0].value,
            int: callee === 'int',
        };
    },
    postfix: (node, known) => ({
        constant: node.postfix.type === 'field_selection' && evaluate(node.expression, known).constant,
        value: NaN,
    }),
};

const unknown = { constant: false, value: NaN };

// { constant, value }: value NaN where it is not a number that can be told.
// known(identifier node): whether that use of a name is a constant, and
// its value ({ constant, value }): source/scope.js's answer.
export function evaluate(node, known) {
    const evaluator = node && evaluators[node.type];
    return evaluator ? evaluator(node, known) : unknown;
}
