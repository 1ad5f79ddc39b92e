// GLSL ES 1.00's appendix A: WebGL 1 indexes an array, a vector or a
// matrix only with a constant-index-expression (constants, and the indices
// of the for loops around it), but for a uniform in the vertex stage. The
// program's GLSL takes any int index.

import { evaluate } from '../source/evaluate.js';
import { scopeOf } from '../source/scope.js';
import { qualifiersOf, typeOf, visitTree } from '../source/tree.js';

const message =
    'indexes an array, a vector or a matrix only with constants and the indices of the loops around it (GLSL ES 1.00, appendix A), and this index is neither';

const indexable = (type) => /^(vec|ivec|bvec|mat)\d/.test(type || '');

// { problems, edits } of a reading's array indices in one stage.
export function arrayIndexing(reading, { stage }) {
    const { index } = scopeOf(reading);
    const arrays = new Map(); // name of an array, vector or matrix -> whether it is a uniform
    const problems = [];
    visitTree(reading.tree.program, {
        declarator_list: (list) => {
            for (const d of list.declarations || []) {
                if (d.quantifier || indexable(typeOf(list))) {
                    arrays.set(d.identifier.identifier, qualifiersOf(list).includes('uniform'));
                }
            }
        },
        postfix: (node) => {
            const base = node.expression;
            if (node.postfix.type !== 'quantifier' || base.type !== 'identifier' || !arrays.has(base.identifier)) {
                return;
            }
            if (stage === 'vertex' && arrays.get(base.identifier)) {
                return;
            }
            if (!evaluate(node.postfix.expression, index).constant) {
                problems.push({ who: 'webgl', message, node: node.postfix.expression });
            }
        },
    });
    return { problems, edits: [] };
}
