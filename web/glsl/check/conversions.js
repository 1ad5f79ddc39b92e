// GLSL 1.20's implicit int-to-float conversions (found by types.js), as the
// program's language takes them and as the page rewrites them for GLSL ES
// 1.00, which has none: a decimal literal (maybe negated) gets ".0",
// anything else float(...) or vecN(...).

import { evaluate } from '../source/evaluate.js';
import { scopeOf } from '../source/scope.js';
import { spanOf, trimmedEnd } from '../source/tree.js';
import { fix120 } from './language.js';

const decimal = (n) => n && n.type === 'int_constant' && /^(?:[1-9]\d*|0)$/.test(n.token);

// The edits for each conversion, or null where one needs a place inside
// what a macro wrote. An int that a macro made whole (TAPS for 4) is
// converted where the user's text names the macro: float(TAPS).
function conversionEdits(reading, conversions) {
    const edits = [];
    for (const { node, to } of conversions) {
        const span = spanOf(node);
        if (!span) {
            return null;
        }
        const start = span.start.offset;
        const end = trimmedEnd(reading.expanded, node);
        const literal = decimal(node) || (node.type === 'unary' && node.operator.literal === '-' && decimal(node.expression));
        const own = reading.map(start, end);
        const first = reading.map.edge(start, 'start');
        const last = reading.map.edge(end, 'end');
        if (literal && own) {
            edits.push({ start: own[1], end: own[1], insert: '.0' });
        } else if (first !== null && last !== null && first < last) {
            edits.push({ start: first, end: first, insert: `${to}(` }, { start: last, end: last, insert: ')' });
        } else {
            return null;
        }
    }
    return edits;
}

// { problems, edits } of a reading's conversions in its language (words:
// language.js's wordsFor).
export function conversionRule(reading, conversions, { legacy, named }) {
    if (!conversions.length) {
        return { problems: [], edits: [] };
    }
    const node = conversions[0].node;
    if (legacy) {
        const message = `it reads this source as ${named}, which never turns an int into a float; write "#version 120" first, or write the number as a float`;
        return { problems: [{ who: 'program', message, node, fix: fix120(reading) }], edits: [] };
    }
    const edits = conversionEdits(reading, conversions);
    if (!edits) {
        return {
            problems: [
                { who: 'webgl', message: 'needs an int turned into a float here, and the page cannot rewrite what a macro wrote', node },
            ],
            edits: [],
        };
    }
    return { problems: [], edits };
}

// The warnings of a GLSL 1.20 reading's int divisions that it then turns
// into floats ("1.0 + 1 / 2" is 1.0): on each one's "/", with its value
// where it is a constant (none where a constant one has no remainder).
export function intDivisions(reading, conversions, divisions) {
    const spans = conversions.map(({ node }) => spanOf(node)).filter(Boolean);
    const inside = (span) => spans.some((c) => c.start.offset <= span.start.offset && span.end.offset <= c.end.offset);
    const { constant } = scopeOf(reading);
    return divisions.flatMap((node) => {
        const span = spanOf(node);
        if (!span || !inside(span)) {
            return [];
        }
        const own = reading.map(span.start.offset, trimmedEnd(reading.expanded, node));
        const what = own ? `"${reading.text.slice(own[0], own[1])}"` : 'this';
        const [a, b] = [evaluate(node.left, constant), evaluate(node.right, constant)];
        const known = a.constant && b.constant && Number.isFinite(a.value) && Number.isFinite(b.value) && b.value !== 0;
        if (known && a.value % b.value === 0) {
            return []; // a division without remainder loses nothing
        }
        const result = known ? String(Math.trunc(a.value / b.value)) : 'its fraction dropped';
        const fix = decimal(node.right) ? `write ${node.right.token}.0` : 'make one side a float';
        const message = `${what} is an int division: ${result}; ${fix} for the fraction`;
        return [{ who: 'program', message, node: node.operator, plain: true, severity: 'warning' }];
    });
}
