// Source adaptation: the program's desktop GLSL 1.20 pair, as WebGL 1 needs it.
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
//   gl_TexCoord[0]               varying vec4 sd_TexCoord0
//   gl_FrontColor, and gl_Color in the fragment stage: varying vec4 sd_FrontColor
//
// The header also sets float precision (highp) and, when the fragment source
// takes derivatives, enables OES_standard_derivatives. What the source holds
// (its tokens, its #version line, its derivative calls, its main) comes from
// the reader (reader.js). The source's own
// "#version" line is blanked, not removed, so the adapted text keeps the
// user's lines one for one after the header, and compiler logs are mapped back
// to the user's line numbers by subtracting the header's length.
//
// Nothing else is rewritten: a pair that keeps to GLSL ES 1.00 apart from
// these names (float literals, no implicit int-to-float, constant loop
// bounds) runs unchanged in both places.

import { applyEdits, read } from './reader.js';

const vertexNames = [
    ['gl_ModelViewProjectionMatrix', 'sd_ModelViewProjectionMatrix'],
    ['gl_MultiTexCoord0', 'sd_MultiTexCoord0'],
    ['gl_Vertex', 'sd_Vertex'],
    ['gl_FrontColor', 'sd_FrontColor'],
    ['gl_Color', 'sd_Color'],
];
const fragmentNames = [['gl_Color', 'sd_FrontColor']];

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

// The text with the built-ins renamed, token by token (macro bodies too);
// gl_TexCoord[0] with any blanks inside the brackets.
function rename(reading, names) {
    const table = new Map(names);
    const { tokens, text } = reading;
    const edits = [];
    tokens.forEach((token, i) => {
        if (token.kind !== 'identifier') {
            return;
        }
        const [open, index, close] = tokens.slice(i + 1, i + 4);
        if (token.text === 'gl_TexCoord' && open && open.text === '[' && index && index.text === '0' && close && close.text === ']') {
            edits.push({ start: token.start, end: close.end, insert: 'sd_TexCoord0' });
        } else if (table.has(token.text)) {
            edits.push({ start: token.start, end: token.end, insert: table.get(token.text) });
        }
    });
    return applyEdits(text, edits);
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

// Versions whose language WebGL 1 shares once the built-ins are renamed:
// desktop GLSL 1.10 and 1.20, and GLSL ES 1.00 itself.
const adaptable = new Set(['100', '110', '120']);

// What the page cannot build, said in plain words before the compiler is
// asked (its own words for these are "Missing main()" at line -1, or errors
// on later lines once a foreign #version is gone). Comments are ignored.
// `derivatives` says whether this browser offers OES_standard_derivatives,
// without which dFdx, dFdy and fwidth do not compile in WebGL 1.
// Returns null, or { line, message } with the user's line number.
export function precheck(text, stage, derivatives = true) {
    const reading = read(text);
    const { version, foreign } = reading;
    if (version && !adaptable.has(version.value)) {
        const named = `${version.value}${version.profile ? ' ' + version.profile : ''}`;
        return {
            line: version.line,
            message: `"#version ${named}" cannot be adapted: this page runs GLSL 1.10 or 1.20 (WebGL 1); write #version 120 or no #version line`,
        };
    }
    // GLSL's characters are ASCII; the compiler's log would show any other
    // as "?", so the line and the word are named here instead.
    if (foreign) {
        return { line: foreign.line, message: `"${foreign.word}" holds a character outside GLSL's set (ASCII letters, digits and _)` };
    }
    if (stage === 'fragment' && !derivatives && reading.derivatives) {
        return {
            line: reading.derivatives,
            message: "this browser's WebGL 1 lacks OES_standard_derivatives, which dFdx, dFdy and fwidth need",
        };
    }
    if (!reading.hasMain) {
        return {
            line: 1,
            message:
                reading.code.trim() === ''
                    ? `the ${stage} source is empty: it needs a "void main()"`
                    : `the ${stage} source has no "void main()"`,
        };
    }
    return null;
}

// stage: 'vertex' or 'fragment'. Returns { source, headerLines }.
export function adapt(text, stage) {
    const reading = read(text);
    const header = stage === 'vertex' ? [...vertexHeader] : [...fragmentHeader];
    if (stage === 'fragment' && reading.derivatives) {
        header.unshift('#extension GL_OES_standard_derivatives : enable');
    }
    const body = dropVersion(rename(reading, stage === 'vertex' ? vertexNames : fragmentNames), reading);
    return { source: header.join('\n') + '\n' + body, headerLines: header.length };
}

// Maps "0:LINE" positions in a compiler log (ANGLE writes "ERROR: 0:12: ...")
// back to the user's lines; positions inside the header say so.
export function mapLog(log, headerLines) {
    return log.replace(/\b(\d+):(\d+)(?=:)/g, (match, string, line) => {
        const own = Number(line) - headerLines;
        return own > 0 ? `${string}:${own}` : `${string}:(adapter header)`;
    });
}
