// GLSL 1.30's declarations where GLSL ES 1.00 spells them otherwise: a
// global "in" is an attribute in the vertex stage and a varying in the
// fragment stage, a global "out" a varying in the vertex stage, and the
// fragment stage's one "out" is gl_FragColor; "smooth" is the default,
// texture() is texture2D() or textureCube() by its sampler. What 1.30 adds
// besides (flat and noperspective varyings, more than one colour output,
// its integer operators) WebGL 1 has no way to carry.

// Asked of every name of a 1.30 source, with the token pass's context (its
// depth of braces and brackets in c.depth and c.parens).
export function rules130(t, c) {
    if (c.language !== '130') {
        return false;
    }
    if (c.fragmentOut && t.text === c.fragmentOut.name && t !== c.fragmentOut.token) {
        c.edit(t.start, t.end, 'gl_FragColor');
        return true;
    }
    const global = c.depth === 0 && c.parens === 0;
    if (global && (t.text === 'in' || t.text === 'out')) {
        storage(t, c);
        return true;
    }
    if (t.text === 'smooth' && global) {
        c.edit(t.start, c.next ? c.next.start : t.end, '');
        return true;
    }
    if ((t.text === 'flat' || t.text === 'noperspective') && global) {
        c.refuse('webgl', `has no ${t.text} varyings; only smooth ones (GLSL 1.30's default)`);
        return true;
    }
    if (t.text === 'texture' && c.next && c.next.text === '(') {
        const sampler = c.samplers.get(c.tokens[c.i + 2] && c.tokens[c.i + 2].text);
        const name = { sampler2D: 'texture2D', samplerCube: 'textureCube' }[sampler];
        if (name) {
            c.edit(t.start, t.end, name);
        } else {
            c.refuse('webgl', 'has texture() only as texture2D() or textureCube(), and the page cannot tell the sampler here');
        }
        return true;
    }
    return false;
}

// A global in or out: its GLSL ES word, or the fragment stage's colour.
function storage(t, c) {
    const vertex = c.stage === 'vertex';
    if (vertex || t.text === 'in') {
        c.edit(t.start, t.end, vertex && t.text === 'in' ? 'attribute' : 'varying');
        return;
    }
    // out TYPE NAME; in the fragment stage: gl_FragColor, declared by WebGL.
    const [type, name, end] = c.tokens.slice(c.i + 1, c.i + 4);
    if (c.fragmentOut) {
        c.refuse('webgl', `has one colour output (gl_FragColor), and this is a second ("${name ? name.text : ''}")`);
    } else if (type && type.text === 'vec4' && name && name.kind === 'identifier' && end && end.text === ';') {
        c.fragmentOut = { name: name.text, token: name };
        c.edit(t.start, end.end, '');
    } else {
        c.refuse('webgl', 'has one colour output, a vec4 (gl_FragColor); declare it as "out vec4 NAME;"');
    }
}

// The sampler uniforms a source declares, by name.
export function samplersOf(tokens) {
    const samplers = new Map();
    tokens.forEach((t, i) => {
        if (t.text === 'uniform' && /^sampler(2D|Cube)$/.test(tokens[i + 1]?.text || '') && tokens[i + 2]) {
            samplers.set(tokens[i + 2].text, tokens[i + 1].text);
        }
    });
    return samplers;
}
