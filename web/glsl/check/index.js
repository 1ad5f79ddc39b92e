// The checks: what the program's desktop compiler (GLSL 1.20, or 1.10 for a
// source without a #version line or with "#version 110", on a compatibility
// context) and WebGL 1 (GLSL ES 1.00) each take of a source, and the
// rewrites where the two only spell a thing differently.
//
// How to add a rule:
//   - a word that one of the languages treats its own way: put it in the row
//     of its policy in words.js (a new policy is one entry of `policies` in
//     tokens.js, its message beside it);
//   - a rule about any name, operator, number or directive: one function in
//     tokens.js's lists;
//   - a rule that needs the tree: one named check in `treeChecks` below,
//     over what the reading, types.js and loops.js found;
//   - then one case in tests/fixtures/pairs.txt, which the program's suite
//     and the page's both read.
// Each rule says who refuses ('program': its compiler would, so the page
// does not build it either, since a pair the page drew and the program then
// refused would be a false success; 'webgl': the program would build it,
// but WebGL 1 has nothing to carry it; 'page': both would build it, but the
// page will not run it) and why, in at most two lines; where the fix is
// plain, a problem carries it (fix: { label, edits }), one click in the
// editor.

import { diagnostic, nodePlace } from '../diagnostics.js';
import { directiveOf } from '../source/facts.js';
import { remember } from '../source/reading.js';
import { conversionRule, intDivisions } from './conversions.js';
import { preface, wordsFor } from './language.js';
import { loopFacts } from './loops.js';
import { scanTokens } from './scan.js';
import { typesOf } from './types.js';
import { uniformInitialisers } from './uniforms.js';
import { arrayIndexing } from './indexing.js';
import { inputsWritten } from './inputs.js';
import { foreignRule, stageRules } from './stage.js';
import { versionRule } from './version.js';

export { heaviestLoop, maxLoopRuns, tooManyRuns } from './loops.js';

// The checks that read the tree, in order; each returns { problems, edits }.
const treeChecks = {
    loopsThatEnd(reading) {
        const loop = loopFacts(reading).loops.find((l) => l.never);
        const message = loop && `the program would never finish this loop: ${loop.never}`;
        return { problems: loop ? [{ who: 'page', message, node: loop.keyword, plain: true }] : [], edits: [] };
    },
    loopsWebGLCanRun(reading) {
        const loop = loopFacts(reading).unbounded;
        const message = 'runs only for loops that count from a constant to a constant, and this one does not (GLSL ES 1.00, appendix A)';
        return { problems: loop ? [{ who: 'webgl', message, node: loop.keyword }] : [], edits: [] };
    },
    uniformInitialisers,
    arrayIndexing,
    inputsWritten,
    intsTurnedIntoFloats(reading, words) {
        const { found, refusals, divisions } = typesOf(reading.tree);
        const converted = conversionRule(reading, found, words);
        const refused = refusals.map(({ node, message }) => ({ who: 'program', message, node }));
        const warnings = words.legacy ? [] : intDivisions(reading, found, divisions);
        return { problems: [...refused, ...converted.problems], edits: converted.edits, warnings };
    },
};

// A source the reader could not read whole, where its adaptation needs the
// tree: never handed to WebGL half adapted.
function unread(reading) {
    if (reading.parsed || reading.loading || !needsParser(reading)) {
        return [];
    }
    const { line, message, at } = reading.problem;
    const place = at ? { start: at[0], end: at[1] } : { line };
    return [{ who: 'page', message: `cannot read this source whole (${message}), so it cannot adapt it for WebGL 1`, place }];
}

const toDiagnostic = (reading, stage) => (p) => {
    const said = diagnostic(reading, stage, p.who, (p.plain ? '' : preface[p.who]) + p.message, p.place || nodePlace(reading, p.node));
    return { ...said, ...(p.fix && { fix: p.fix }), ...(p.severity && { severity: p.severity }) };
};

// What the program's language and WebGL 1 say of one stage's source:
// { language, problems (diagnostics, what the program refuses first, then
// by line), edits, uniforms (the values of uniforms whose initialisers the
// edits drop), texCoords, builtins, usesLod, warnings (diagnostics of what
// builds but may not mean what it says) }. Until the parser has loaded, only
// the tokens are read, and the answer is made again once it has.
export function dialectOf(reading, stage) {
    return remember(reading, `dialect:${stage}`, () => {
        const words = wordsFor(reading);
        const scan = scanTokens(reading, stage);
        const version = versionRule(reading);
        const problems = [...(version ? [version] : []), ...scan.problems, ...unread(reading)];
        const edits = [...scan.edits];
        const uniforms = {};
        const warnings = [];
        if (reading.parsed && reading.tree) {
            for (const check of Object.values(treeChecks)) {
                const found = check(reading, { ...words, stage });
                problems.push(...found.problems);
                edits.push(...found.edits);
                warnings.push(...(found.warnings || []));
                Object.assign(uniforms, found.uniforms);
            }
        }
        const diagnostics = problems.map(toDiagnostic(reading, stage));
        diagnostics.sort((a, b) => (a.refusedBy === b.refusedBy ? a.line - b.line : a.refusedBy === 'program' ? -1 : 1));
        const { texCoords, builtins, usesLod } = scan;
        const said = warnings.map(toDiagnostic(reading, stage));
        return { language: words.language, problems: diagnostics, edits, uniforms, texCoords, builtins, usesLod, warnings: said };
    });
}

// Everything the page says of a stage's source before the compiler is
// asked, in the order it is said: a character outside GLSL, then what the
// program or WebGL 1 refuses, then what the stage itself lacks.
// caps: whether this browser offers OES_standard_derivatives (derivatives)
// and EXT_shader_texture_lod (textureLod).
export function checkSource(reading, stage, { derivatives = true, textureLod = true } = {}) {
    const say = toDiagnostic(reading, stage);
    const foreign = foreignRule(reading);
    const own = stageRules(reading, stage, { derivatives, textureLod: textureLod || !dialectOf(reading, stage).usesLod });
    return [...(foreign ? [say(foreign)] : []), ...dialectOf(reading, stage).problems, ...(own ? [say(own)] : [])];
}

// Whether a text's build must wait for the parser: a for loop (counted), an
// #if block (whose lines the program may drop), an int literal outside
// brackets (in a macro's body too), which GLSL 1.20 may turn into a float,
// or a uniform's initialiser, which the page sets itself.
export function needsParser(reading) {
    const { tokens, code } = reading;
    if (reading.hasLoops || reading.directives.some((d) => d.kind.startsWith('if')) || /\buniform\b[^;]*=/.test(code)) {
        return true;
    }
    const directiveOnly = (t) => directiveOf(reading, t) && directiveOf(reading, t).kind !== 'define';
    return tokens.some(
        (t, i) => t.kind === 'number' && !/[.eE]/.test(t.text) && !(i > 0 && tokens[i - 1].text === '[') && !directiveOnly(t),
    );
}
