// What a stage can only read: a uniform, an attribute, and in the fragment
// stage a varying. The program's compiler refuses a write to any of them
// (a local of the same name is the local's, as the scope says).

import { scopeOf } from '../source/scope.js';
import { qualifiersOf, visitTree, writtenTarget } from '../source/tree.js';

const readOnly = (stage) => (stage === 'fragment' ? ['uniform', 'attribute', 'varying'] : ['uniform', 'attribute']);

// { problems, edits } of a reading's writes in one stage.
export function inputsWritten(reading, { stage }) {
    const { listOf } = scopeOf(reading);
    const problems = [];
    const written = (node) => {
        const target = writtenTarget(node);
        const list = target && listOf(target);
        const qualifier = list && qualifiersOf(list).find((q) => readOnly(stage).includes(q));
        if (qualifier) {
            problems.push({
                who: 'program',
                message: `"${target.identifier}" is a ${qualifier}, which the ${stage} stage can only read`,
                node: target,
            });
        }
    };
    visitTree(reading.tree.program, { assignment: written, unary: written, postfix: written });
    return { problems, edits: [] };
}
