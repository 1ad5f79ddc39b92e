// Source adaptation: the program's desktop GLSL 1.10/1.20 pair, as WebGL 1 needs it.
//
// The pair is written for a compatibility OpenGL context: the vertex stage
// reads gl_Vertex, gl_MultiTexCoord0, gl_Color and gl_ModelViewProjectionMatrix
// and writes gl_TexCoord[0] and gl_FrontColor, which the fragment stage reads
// back as gl_TexCoord[0] and gl_Color. GLSL ES 1.00 has none of these, so
// each one becomes an attribute, a uniform or a varying of the same type whose
// name starts with "sd_", declared in a header put in front of the source:
//
//   gl_Vertex                    attribute vec4 sd_Vertex         (pixels, z 0, w 1)
//   gl_MultiTexCoord0            attribute vec4 sd_MultiTexCoord0 (s, t, 0, 1)
//   gl_Color (vertex stage)      attribute vec4 sd_Color          (the tint, white)
//   gl_ModelViewProjectionMatrix uniform mat4 sd_ModelViewProjectionMatrix
//   gl_TexCoord[n]               varying vec4 sd_TexCoordN (in both stages' headers)
//   gl_FrontColor, and gl_Color in the fragment stage: varying vec4 sd_FrontColor
//   gl_FrontSecondaryColor, and gl_SecondaryColor in the fragment stage:
//                                varying vec4 sd_FrontSecondaryColor
//   ftransform()                 (sd_ModelViewProjectionMatrix * sd_Vertex)
//   the other matrices, gl_Normal, gl_SecondaryColor, gl_MultiTexCoord1-7 and
//   gl_FogCoord: constants with the values the library gives them
//
// check/carried.js holds each one's type, name and declaration by stage.
//
// The header also sets float precision (highp) and, when the fragment source
// takes derivatives, enables OES_standard_derivatives. What the source holds
// (its tokens, its #version line, its derivative calls, its main) comes from
// the reader (reader.js); where GLSL 1.20 and GLSL ES 1.00 differ, what the
// two compilers take and the rewrites between them come from check/. The
// source's own "#version" line is blanked, not removed, so the adapted text
// keeps the user's lines one for one after the header, and compiler logs are
// mapped back to the user's line numbers by subtracting the header's length.

import { carried } from './check/carried.js';
import { dialectOf } from './check/index.js';
import { applyEdits } from './reader.js';

// The header's lines for the carried built-ins the stage uses (carried.js),
// indexed ones once per index, then the varyings shared with the other stage.
function carriedDeclarations(stage, builtins, texCoords, secondary) {
    const lines = [];
    for (const [name, indices] of builtins) {
        const part = carried.get(name)?.[stage];
        if (part?.declare && carried.get(name).indexed) {
            [...indices].sort().forEach((n) => lines.push(part.declare(n)));
        } else if (part?.declare) {
            lines.push(part.declare);
        }
    }
    for (const n of [...texCoords].sort()) {
        if (n !== 0) {
            lines.push(`varying vec4 sd_TexCoord${n};`);
        }
    }
    if (secondary) {
        lines.push('varying vec4 sd_FrontSecondaryColor;');
    }
    return lines;
}

const vertexHeader = [
    'precision highp float;',
    'attribute vec4 sd_Vertex;',
    'attribute vec4 sd_MultiTexCoord0;',
    'attribute vec4 sd_Color;',
    'uniform mat4 sd_ModelViewProjectionMatrix;',
    'varying vec4 sd_TexCoord0;',
    'varying vec4 sd_FrontColor;',
];
const fragmentHeader = ['precision highp float;', 'varying vec4 sd_TexCoord0;', 'varying vec4 sd_FrontColor;'];

// The text with the built-ins renamed, token by token (macro bodies too):
// gl_TexCoord[n] and the indexed matrices with any blanks inside the
// brackets, ftransform() as the product it stands for. Also returns which
// indices each indexed built-in uses.
function rename(reading, stage) {
    const { tokens } = reading;
    const edits = [];
    const indicesOf = new Map();
    tokens.forEach((token, i) => {
        if (token.kind !== 'identifier') {
            return;
        }
        const name = token.text;
        const [open, index, close] = tokens.slice(i + 1, i + 4);
        const indexed = open && open.text === '[' && index && /^[0-7]$/.test(index.text) && close && close.text === ']';
        const entry = carried.get(name);
        const part = entry?.[stage];
        if (name === 'gl_TexCoord' && indexed) {
            edits.push({ start: token.start, end: close.end, insert: `sd_TexCoord${index.text}` });
        } else if (!part) {
            return;
        } else if (entry.indexed && indexed) {
            edits.push({ start: token.start, end: close.end, insert: part.as(index.text) });
            indicesOf.set(name, (indicesOf.get(name) || new Set()).add(index.text));
        } else if (entry.call && open && open.text === '(' && index && index.text === ')') {
            edits.push({ start: token.start, end: index.end, insert: part.as });
        } else if (!entry.indexed && !entry.call) {
            edits.push({ start: token.start, end: token.end, insert: part.as });
        }
    });
    return { edits, indicesOf };
}

// Blanks the "#version" line, keeping the line breaks.
function dropVersion(text, reading) {
    if (!reading.version) {
        return text;
    }
    const lines = text.split('\n');
    lines[reading.version.line - 1] = '';
    return lines.join('\n');
}

// reading: a source's (reader.js); stage: 'vertex' or 'fragment'; other:
// the other stage's reading, whose varyings the header declares too (none
// when null). Returns { source, headerLines, uniforms }: the values the
// page sets on uniforms whose initialisers it dropped.
export function adapt(reading, stage, other = null) {
    const mine = dialectOf(reading, stage);
    const theirs = other ? dialectOf(other, stage === 'vertex' ? 'fragment' : 'vertex') : { texCoords: new Set(), builtins: new Set() };
    const { edits, indicesOf } = rename(reading, stage);
    const builtins = new Map([...mine.builtins].map((name) => [name, indicesOf.get(name) || new Set()]));
    const texCoords = new Set([...mine.texCoords, ...theirs.texCoords]);
    const secondary =
        [mine, theirs].some((d) => d.builtins.has('gl_FrontSecondaryColor')) ||
        (stage === 'fragment' && mine.builtins.has('gl_SecondaryColor'));
    const header = [...(stage === 'vertex' ? vertexHeader : fragmentHeader), ...carriedDeclarations(stage, builtins, texCoords, secondary)];
    if (stage === 'fragment' && reading.derivatives) {
        header.unshift('#extension GL_OES_standard_derivatives : enable');
    }
    const body = dropVersion(applyEdits(reading.text, [...edits, ...mine.edits]), reading);
    return { source: header.join('\n') + '\n' + body, headerLines: header.length, uniforms: mine.uniforms };
}
