// The one environment of constants, with scope: "is this name, where it is
// used, a constant, and what is its value?" answered from the parser's own
// scopes (each use bound to its declaration), so a local that shadows a
// global const is the local wherever it is seen. Asked by the loop count,
// the uniform initialisers, the index rule and the stand-in.

import { evaluate } from './evaluate.js';
import { remember } from './reading.js';
import { ancestorsOf, isConst, typeOf, visitTree } from './tree.js';

const unknown = { constant: false, value: NaN };

function scopeOfTree(tree) {
    // The declaring identifier of each declarator: its declarator, its
    // list, and whether it is a for loop's index.
    const declared = new Map();
    visitTree(tree.program, {
        declarator_list: (list, path) => {
            const around = ancestorsOf(path).at(-1);
            const loop = Boolean(around && around.type === 'for_statement' && around.init === list);
            (list.declarations || []).forEach((d) => declared.set(d.identifier, { declarator: d, list, loop }));
        },
    });
    // Each use of a name (and its declaration) -> the identifier that declares it.
    const declarationOf = new Map();
    for (const scope of tree.scopes || []) {
        for (const binding of Object.values(scope.bindings)) {
            (binding.declaration ? binding.references : []).forEach((use) => declarationOf.set(use, binding.declaration));
        }
    }
    const values = new Map(); // a const's declaring identifier -> { constant, value }
    const constant = (use) => {
        const at = declarationOf.get(use);
        const found = at && declared.get(at);
        if (!found || !isConst(found.list)) {
            return unknown;
        }
        if (!values.has(at)) {
            values.set(at, unknown); // while its own initialiser is worked out
            const int = typeOf(found.list) === 'int';
            const { value } = evaluate(found.declarator.initializer, constant);
            values.set(at, { constant: true, value: int ? Math.trunc(value) : value, int });
        }
        return values.get(at);
    };
    return {
        // (identifier node) -> { constant, value }: a const's, value NaN where not a number.
        constant,
        // The same, a for loop's index counting as a constant (an index
        // expression's rule in GLSL ES 1.00).
        index: (use) => (declared.get(declarationOf.get(use))?.loop ? { constant: true, value: NaN } : constant(use)),
        // The declaring identifier of a use, or undefined (a built-in's, a field's).
        declarationOf: (use) => declarationOf.get(use),
        // The declaration list that declares a use's name, or undefined.
        listOf: (use) => declared.get(declarationOf.get(use))?.list,
    };
}

// A reading's constants with scope (none where it has no tree).
export const scopeOf = (reading) =>
    remember(reading, 'scope', () =>
        reading.tree
            ? scopeOfTree(reading.tree)
            : { constant: () => unknown, index: () => unknown, declarationOf: () => undefined, listOf: () => undefined },
    );
