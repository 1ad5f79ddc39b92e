// The rules read off a source's tokens: each word's policy (words.js names
// the words), the rules asked of every name, of operators, numbers and
// directives. Each rule gets the token and the check's context `c`
// (scan.js): c.next, c.before, the language's words (c.named, c.legacy,
// c.write120, c.fix120), c.stage, and what it may do: c.refuse(who, message, fix),
// c.edit(start, end, insert), c.builtins and c.texCoords to add to, and
// c.inConst and c.inUniform (set from "const" and "uniform" to the next ";").

import { functionTypes, types } from './builtins.js';
import { policiesOf } from './words.js';

const called = (t, c) => Boolean(c.next && c.next.text === '(');
const indexed = (c) => {
    const [open, index, close] = c.tokens.slice(c.i + 1, c.i + 4);
    return open && open.text === '[' && index && /^[0-7]$/.test(index.text) && close && close.text === ']' ? Number(index.text) : null;
};

// A thing GLSL 1.20 has and GLSL 1.10 lacks: refused in a GLSL 1.10
// source, with the fix; true where refused.
export const requires120 = (c, what) =>
    c.legacy && (c.refuse('program', `the program's ${c.named} has no ${what}${c.write120}`, c.fix120), true);

// A thing of one stage alone: refused in the other; true where refused.
export const requireStage = (c, stage, what) =>
    c.stage !== stage &&
    (c.refuse('program', `the ${c.stage} stage has no ${what} in the program's ${c.named}: it is the ${stage} stage's`), true);

// A fix that removes a word and the blanks after it.
const removal = (t, c) => ({ label: `remove "${t.text}"`, edits: [{ start: t.start, end: c.next ? c.next.start : t.end, insert: '' }] });

// A policy that refuses its word when `when` holds.
const refuse =
    (who, says, when = () => true, fix = () => undefined) =>
    (t, c) =>
        when(t, c) && (c.refuse(who, says(t, c), fix(t, c)), true);

// What each policy does with a word; true when it took the word, and no
// later policy of it is asked.
export const policies = {
    reserved: refuse('program', (t, c) => `"${t.text}" is a reserved word in the program's ${c.named}`),
    precision: refuse(
        'program',
        (t, c) =>
            c.legacy
                ? `"${t.text}" is not a word of the program's ${c.named}: remove it; the page sets the precision itself`
                : `"${t.text}" is a reserved word in the program's GLSL 1.20: remove it; the page sets the precision itself`,
        () => true,
        removal,
    ),
    fragmentOnly: (t, c) => requireStage(c, 'fragment', t.text),
    fragmentCall: (t, c) => called(t, c) && requireStage(c, 'fragment', `${t.text}()`),
    vertexOnly: (t, c) => requireStage(c, 'vertex', t.text),
    vertexCall: (t, c) => called(t, c) && requireStage(c, 'vertex', `${t.text}()`),
    esOnly: refuse('program', (t, c) => `the program's ${c.named} has no ${t.text}, which is GLSL ES's`),
    // A name in the program's language that GLSL ES reserves: the page
    // renames it, as it renames the built-ins.
    esReserved: (t, c) => c.edit(t.start, t.end, `sd_${t.text}`) || true,
    newIn120: (t, c) => requires120(c, t.text),
    centroid(t, c) {
        if (requires120(c, '"centroid"')) {
            return true;
        }
        if (!c.next || c.next.text !== 'varying') {
            c.refuse('program', `"centroid" is a keyword in the program's GLSL 1.20`);
        } else {
            // The page's targets are single-sampled, where a centroid
            // varying is the pixel's centre value.
            c.edit(t.start, c.next.start, '');
        }
        return true;
    },
    matrix(t, c) {
        if (requires120(c, t.text)) {
            return true;
        }
        if (t.text[3] === t.text[5]) {
            c.edit(t.start, t.end, `mat${t.text[3]}`);
        } else {
            c.refuse('webgl', `has no non-square matrices such as ${t.text}`);
        }
        return true;
    },
    noSampler: refuse('webgl', (t) => `has no ${t.text} (only sampler2D and samplerCube)`),
    noFunction: refuse('webgl', (t) => `has no ${t.text}()`, called),
    // In the fragment stage only with GL_ARB_shader_texture_lod, which the
    // page maps onto WebGL's EXT_shader_texture_lod (its names end in EXT).
    vertexLod(t, c) {
        if (c.stage !== 'fragment' || !called(t, c)) {
            return false;
        }
        if (c.lodExtension()) {
            c.edit(t.end, t.end, 'EXT');
            c.usesLod = true;
        } else {
            c.refuse('program', `${t.text}() is for the vertex stage only in the program's ${c.named} (without GL_ARB_shader_texture_lod)`);
        }
        return true;
    },
    while: refuse('webgl', () => 'runs only for loops with constant bounds, not while or do-while loops'),
    const: (t, c) => (c.inConst = c.parens === 0), // (a const parameter declares no constant)
    uniform: (t, c) => (c.inUniform = true),
    compatOnly: refuse('webgl', (t) => `has no ${t.text}, and the page does not carry it`),
    texCoord(t, c) {
        const n = indexed(c);
        if (n === null) {
            c.refuse('program', 'gl_TexCoord is an array without a size in its GLSL, so its index must be a constant (0 to 7)');
        } else {
            c.texCoords.add(n);
        }
        return true;
    },
    textureMatrix(t, c) {
        if (indexed(c) === null) {
            c.refuse('webgl', `has no ${t.text}, and the page carries it only with a constant index from 0 to 7`);
        } else {
            c.builtins.add(t.text);
        }
        return true;
    },
    carried: (t, c) => c.builtins.add(t.text),
};

// Asked of every name before its word's policies.
export const nameRules = [
    refuse(
        'webgl',
        (t) => `reserves the names that begin with webgl_ or _webgl_ ("${t.text}")`,
        (t) => /^_?webgl_/.test(t.text),
    ),
    refuse(
        'webgl',
        (t) => `takes names of up to 256 characters ("${t.text.slice(0, 24)}…")`,
        (t) => t.text.length > 256,
    ),
];

// Asked of every name after its word's policies, each on its own.
export const afterRules = [
    (t, c) =>
        types.has(t.text) &&
        c.next &&
        c.next.text === '[' &&
        !requires120(c, 'array constructors or array types') &&
        c.refuse('webgl', `has no array constructors or array types (${t.text}[…]); declare the array and set its elements`),
    refuse(
        'webgl',
        () => 'has no .length() on arrays; write the size',
        (t, c) => t.text === 'length' && c.before?.text === '.' && called(t, c),
    ),
    refuse(
        'webgl',
        (t) => `takes no initialiser on a uniform ("${t.text} = …")`,
        (t, c) => c.inUniform && c.next?.text === '=' && !c.hasTree, // (with a tree: uniforms.js)
    ),
    refuse(
        'program',
        (t, c) =>
            `it reads this source as ${c.named}, where a const cannot be initialised with a built-in call such as ${t.text}()${c.write120}`,
        (t, c) =>
            c.inConst &&
            c.legacy &&
            called(t, c) &&
            Boolean(functionTypes[t.text] || (policiesOf.get(t.text) || []).includes('noFunction')),
        (t, c) => c.fix120,
    ),
];

// An operator GLSL reserves (% ~ & | ^ << >>, alone or doubled):
// the program's compiler refuses it.
export function operatorRule(t, c) {
    const joined = (other) => other && (other.end === t.start || other.start === t.end) && other.text === t.text;
    const bitwise =
        ['%', '~'].includes(t.text) ||
        (['&', '|', '^'].includes(t.text) && !joined(c.before) && !joined(c.next)) ||
        (['<', '>'].includes(t.text) && joined(c.next) && c.next.start === t.end);
    if (bitwise) {
        const shown = ['<', '>'].includes(t.text) ? t.text + t.text : t.text;
        if (c.language === '130') {
            c.refuse('webgl', `has no integer operators such as "${shown}" (GLSL 1.30's)`);
        } else {
            c.refuse('program', `the operator "${shown}" is reserved in the program's ${c.named}`);
        }
    }
}

// A float's "f" suffix (2.8f): GLSL ES has none.
export function numberRule(t, c) {
    if (/^[^xX]*[0-9.][fF]$/.test(t.text) && /[.eE]/.test(t.text)) {
        c.edit(t.end - 1, t.end, '');
    }
}

const esExtensions = /^GL_(OES_\w+|EXT_frag_depth|EXT_shader_texture_lod|EXT_draw_buffers|EXT_shadow_samplers|WEBGL_\w+)$/;
const webglExtensions = ['GL_OES_standard_derivatives', 'GL_EXT_shader_texture_lod', 'GL_EXT_frag_depth', 'GL_EXT_draw_buffers'];
// The program's extensions that WebGL 1 has under another name.
export const mappedExtensions = { GL_ARB_shader_texture_lod: 'GL_EXT_shader_texture_lod' };

// A word of a directive: the preprocessor's. GL_ES is defined in WebGL and
// not in the program, so the page asks for a name that neither defines; an
// extension required must be one the compiler has.
export function directiveRule(t, c) {
    if (t.text === 'GL_ES') {
        c.edit(t.start, t.end, 'sd_GL_ES');
    }
    if ((policiesOf.get(t.text) || []).includes('esReserved')) {
        policies.esReserved(t, c); // a macro's name or body: renamed as its uses are
    }
    const { kind, name, behavior } = c.directive;
    if (kind !== 'extension' || t.text !== name) {
        return;
    }
    if (mappedExtensions[name]) {
        c.edit(t.start, t.end, mappedExtensions[name]);
        c.usesLod = true;
        return;
    }
    if (behavior !== 'require' || !c.kept()) {
        return;
    }
    if (esExtensions.test(name)) {
        c.refuse('program', `its desktop compiler has no ${name}, and this line requires it`);
    } else if (name !== 'all' && !webglExtensions.includes(name)) {
        c.refuse('webgl', `has no ${name}, and this line requires it`);
    }
}
