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
//   gl_FogCoord: constants with the values the library gives them (below)
//
// The header also sets float precision (highp) and, when the fragment source
// takes derivatives, enables OES_standard_derivatives. What the source holds
// (its tokens, its #version line, its derivative calls, its main) comes from
// the reader (reader.js); where GLSL 1.20 and GLSL ES 1.00 differ, what the
// two compilers take and the rewrites between them come from check/. The
// source's own "#version" line is blanked, not removed, so the adapted text
// keeps the user's lines one for one after the header, and compiler logs are
// mapped back to the user's line numbers by subtracting the header's length.

import { dialectOf } from './check/index.js';
import { applyEdits } from './reader.js';
import { projection } from '../program/program.js';

// --- What the library feeds a bitmap draw ----------------------------------
//
// Its vertices are window pixels (z 0, w 1), its texture coordinates (s, t,
// 0, 1) and its tint white; the projection maps window pixels to clip space,
// and every other matrix (model-view, texture, normal) is the identity. The
// arrays it does not feed keep OpenGL's current values: the normal (0, 0, 1),
// the secondary colour (0, 0, 0, 1), the other texture coordinates (0, 0, 0,
// 1) and the fog coordinate 0.

// Column-major, as GLSL's mat4 constructor takes them.
const identity = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
const transposed = (m) => [0, 1, 2, 3].flatMap((c) => [0, 1, 2, 3].map((r) => m[r * 4 + c]));
// The projection is a scale and a shift on each axis, so its inverse is too.
const inverted = (m) => {
    const [sx, sy, sz] = [m[0], m[5], m[10]];
    return [1 / sx, 0, 0, 0, 0, 1 / sy, 0, 0, 0, 0, 1 / sz, 0, -m[12] / sx, -m[13] / sy, -m[14] / sz, 1];
};
const variants = (m) => ({ '': m, Inverse: inverted(m), Transpose: transposed(m), InverseTranspose: transposed(inverted(m)) });
const matrices = {
    ModelViewMatrix: variants(identity),
    ProjectionMatrix: variants(projection),
    ModelViewProjectionMatrix: variants(projection),
    TextureMatrix: variants(identity),
};

const glslFloat = (v) => {
    const f = Math.fround(v);
    return Number.isInteger(f) ? f.toFixed(1) : String(f);
};
const matrixConstant = (name, m) => `const mat4 ${name} = mat4(${m.map(glslFloat).join(', ')});`;

// Each carried built-in: its name in the adapted text and its declaration
// in the header, by stage.
function carriedDeclarations(stage, builtins, texCoords, secondary) {
    const lines = [];
    for (const [name, indices] of builtins) {
        const matrix =
            /^gl_(ModelViewMatrix|ProjectionMatrix|ModelViewProjectionMatrix|TextureMatrix)(|Inverse|Transpose|InverseTranspose)$/.exec(
                name,
            );
        if (matrix) {
            const [, base, variant] = matrix;
            if (base === 'TextureMatrix') {
                [...indices].sort().forEach((n) => lines.push(matrixConstant(`sd_${base}${variant}${n}`, matrices[base][variant])));
            } else if (!(base === 'ModelViewProjectionMatrix' && variant === '')) {
                lines.push(matrixConstant(`sd_${base}${variant}`, matrices[base][variant]));
            } else if (stage === 'fragment') {
                lines.push('uniform mat4 sd_ModelViewProjectionMatrix;');
            }
        } else if (name === 'gl_NormalMatrix') {
            lines.push('const mat3 sd_NormalMatrix = mat3(1.0);');
        } else if (stage === 'vertex' && /^gl_MultiTexCoord[1-7]$/.test(name)) {
            lines.push(`const vec4 sd_${name.slice(3)} = vec4(0.0, 0.0, 0.0, 1.0);`);
        } else if (stage === 'vertex' && name === 'gl_Normal') {
            lines.push('const vec3 sd_Normal = vec3(0.0, 0.0, 1.0);');
        } else if (stage === 'vertex' && name === 'gl_SecondaryColor') {
            lines.push('const vec4 sd_SecondaryColor = vec4(0.0, 0.0, 0.0, 1.0);');
        } else if (stage === 'vertex' && name === 'gl_FogCoord') {
            lines.push('const float sd_FogCoord = 0.0;');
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

const vertexNames = [
    ['gl_MultiTexCoord0', 'sd_MultiTexCoord0'],
    ['gl_Vertex', 'sd_Vertex'],
    ['gl_FrontColor', 'sd_FrontColor'],
    ['gl_Color', 'sd_Color'],
];
const fragmentNames = [
    ['gl_Color', 'sd_FrontColor'],
    ['gl_SecondaryColor', 'sd_FrontSecondaryColor'],
];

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
// gl_TexCoord[n] and gl_TextureMatrix[n] with any blanks inside the
// brackets, ftransform() as the product it stands for. Also returns which
// gl_TextureMatrix indices each of its names uses.
function rename(reading, stage) {
    const table = new Map(stage === 'vertex' ? vertexNames : fragmentNames);
    const { tokens } = reading;
    const edits = [];
    const textureMatrices = new Map();
    tokens.forEach((token, i) => {
        if (token.kind !== 'identifier') {
            return;
        }
        const name = token.text;
        const [open, index, close] = tokens.slice(i + 1, i + 4);
        const indexed = open && open.text === '[' && index && /^[0-7]$/.test(index.text) && close && close.text === ']';
        if (name === 'gl_TexCoord' && indexed) {
            edits.push({ start: token.start, end: close.end, insert: `sd_TexCoord${index.text}` });
        } else if (/^gl_TextureMatrix(|Inverse|Transpose|InverseTranspose)$/.test(name) && indexed) {
            edits.push({ start: token.start, end: close.end, insert: `sd_${name.slice(3)}${index.text}` });
            textureMatrices.set(name, (textureMatrices.get(name) || new Set()).add(index.text));
        } else if (name === 'ftransform' && open && open.text === '(' && index && index.text === ')') {
            edits.push({ start: token.start, end: index.end, insert: '(sd_ModelViewProjectionMatrix * sd_Vertex)' });
        } else if (table.has(name)) {
            edits.push({ start: token.start, end: token.end, insert: table.get(name) });
        } else if (
            /^gl_(ModelViewMatrix|ProjectionMatrix|ModelViewProjectionMatrix|NormalMatrix)/.test(name) ||
            /^gl_(MultiTexCoord[1-7]|Normal|SecondaryColor|FogCoord|FrontSecondaryColor)$/.test(name)
        ) {
            if (name === 'gl_FrontSecondaryColor' || stage === 'vertex' || !/^gl_(MultiTexCoord|Normal$|FogCoord)/.test(name)) {
                edits.push({ start: token.start, end: token.end, insert: `sd_${name.slice(3)}` });
            }
        }
    });
    return { edits, textureMatrices };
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
    const { edits, textureMatrices } = rename(reading, stage);
    const builtins = new Map([...mine.builtins].map((name) => [name, textureMatrices.get(name) || new Set()]));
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
