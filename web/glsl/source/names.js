// Names of the program's GLSL that the parser takes for keywords. The
// parser reads every version of GLSL at once, so the words that later
// versions made keywords (flat, layout, buffer, sample, uint, ...) are
// keywords to it even in a GLSL 1.10 or 1.20 source, where they are plain
// names (neither keywords nor reserved there). Before such a source is
// parsed, each of these words is written as a name of the same length that
// the source does not use, so every offset stays where it was; once it is
// parsed, the tree's names are put back.

import { lex } from './lex.js';
import { visitTree } from './tree.js';

const sampled = (prefixes, kinds) => prefixes.flatMap((p) => kinds.map((k) => `${p}${k}`));
const kinds = ['1D', '1DArray', '2D', '2DArray', '2DRect', '2DMS', '2DMSArray', '3D', 'Cube', 'CubeArray', 'Buffer'];
const dmats = ['2', '3', '4', '2x2', '2x3', '2x4', '3x2', '3x3', '3x4', '4x2', '4x3', '4x4'].map((m) => `dmat${m}`);

// The parser's keywords that GLSL 1.10 and 1.20 leave as names.
export const laterKeywords = new Set([
    ...'buffer shared coherent restrict readonly writeonly atomic_uint layout flat smooth noperspective patch sample precise'.split(' '),
    ...'case subroutine uint uvec2 uvec3 uvec4'.split(' '),
    ...dmats,
    ...'sampler1DArray sampler1DArrayShadow sampler2DArray sampler2DArrayShadow sampler2DMS sampler2DMSArray'.split(' '),
    ...'samplerCubeShadow samplerCubeArray samplerCubeArrayShadow samplerBuffer'.split(' '),
    ...sampled(['isampler', 'usampler', 'image', 'iimage', 'uimage'], kinds),
]);

// Whether a source's language leaves those words as names: GLSL 1.10
// (no #version) and 1.20.
export const leavesAsNames = (version) => !version || version.value <= 120;

// A same-length name for `word` that `used` does not hold: its letters in
// another case, tried in turn.
function standInFor(word, used) {
    const letters = [...word].map((c, i) => (/[a-z]/i.test(c) ? i : -1)).filter((i) => i >= 0);
    for (let mask = 1; mask < 2 ** Math.min(letters.length, 16); mask++) {
        const chars = [...word];
        letters.forEach((at, bit) => {
            if (mask & (1 << bit)) {
                chars[at] = chars[at] === chars[at].toUpperCase() ? chars[at].toLowerCase() : chars[at].toUpperCase();
            }
        });
        const name = chars.join('');
        if (!used.has(name) && !laterKeywords.has(name)) {
            return name;
        }
    }
    return null;
}

// { text, back: stand-in -> word } for a preprocessed text: each later
// keyword written as its stand-in.
export function asNames(text) {
    const identifiers = lex(text).tokens.filter((t) => t.kind === 'identifier');
    const used = new Set(identifiers.map((t) => t.text));
    const standIns = new Map();
    let out = '';
    let at = 0;
    for (const t of identifiers) {
        if (!laterKeywords.has(t.text)) {
            continue;
        }
        if (!standIns.has(t.text)) {
            const name = standInFor(t.text, used);
            used.add(name);
            standIns.set(t.text, name);
        }
        if (standIns.get(t.text)) {
            out += text.slice(at, t.start) + standIns.get(t.text);
            at = t.end;
        }
    }
    return { text: out + text.slice(at), back: new Map([...standIns].map(([word, name]) => [name, word])) };
}

// Puts the words back into a tree parsed from asNames's text: every name a
// node holds (an identifier's, a type's, a field's).
export function namesBack(tree, back) {
    if (back.size === 0) {
        return;
    }
    const restore = (node) => {
        for (const key of ['identifier', 'selection']) {
            if (typeof node[key] === 'string' && back.has(node[key])) {
                node[key] = back.get(node[key]);
            }
        }
    };
    visitTree(tree, { '*': restore });
}
