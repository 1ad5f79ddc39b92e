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
// takes derivatives, enables OES_standard_derivatives. The source's own
// "#version" line is blanked, not removed, so the adapted text keeps the
// user's lines one for one after the header, and compiler logs are mapped back
// to the user's line numbers by subtracting the header's length.
//
// Nothing else is rewritten: a pair that keeps to GLSL ES 1.00 apart from
// these names (float literals, no implicit int-to-float, constant loop
// bounds) runs unchanged in both places.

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

function rename(text, names) {
    // gl_TexCoord[0], with any blanks inside the brackets.
    let out = text.replace(/\bgl_TexCoord\s*\[\s*0\s*\]/g, 'sd_TexCoord0');
    for (const [from, to] of names) {
        out = out.replace(new RegExp(`\\b${from}\\b`, 'g'), to);
    }
    return out;
}

// Blanks "#version" lines, keeping the line breaks.
function dropVersion(text) {
    return text.replace(/^[ \t]*#[ \t]*version\b[^\n]*/gm, '');
}

// A source with its comments blanked, every other character where it was,
// so that positions and line numbers still point into the text.
export const withoutComments = (text) => text.replace(/\/\*[\s\S]*?\*\/|\/\/[^\n]*/g, (comment) => comment.replace(/[^\n]/g, ' '));

// The functions that need OES_standard_derivatives in WebGL 1.
const derivativeCall = /\b(dFdx|dFdy|fwidth)\b/;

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
    const code = withoutComments(text);
    const lines = code.split('\n');
    for (let i = 0; i < lines.length; ++i) {
        const version = /^[ \t]*#[ \t]*version\b[ \t]*(\S*)[ \t]*(\S*)/.exec(lines[i]);
        if (version && !adaptable.has(version[1])) {
            const named = `${version[1]}${version[2] ? ' ' + version[2] : ''}`;
            return {
                line: i + 1,
                message: `"#version ${named}" cannot be adapted: this page runs GLSL 1.10 or 1.20 (WebGL 1); write #version 120 or no #version line`,
            };
        }
    }
    // GLSL's characters are ASCII; the compiler's log would show any other
    // as "?", so the line and the word are named here instead.
    const separators = '\\s;,(){}[\\]=+\\-*/<>!&|^~?:.';
    for (let i = 0; i < lines.length; ++i) {
        const foreign = /[^\t\n\v\f\r -~]/.exec(lines[i]);
        if (foreign) {
            const before = new RegExp(`[^${separators}]*$`).exec(lines[i].slice(0, foreign.index))[0];
            const after = new RegExp(`^[^${separators}]*`).exec(lines[i].slice(foreign.index))[0];
            const word = before + after;
            return { line: i + 1, message: `"${word}" holds a character outside GLSL's set (ASCII letters, digits and _)` };
        }
    }
    if (stage === 'fragment' && !derivatives) {
        const at = lines.findIndex((line) => derivativeCall.test(line));
        if (at >= 0) {
            return {
                line: at + 1,
                message: "this browser's WebGL 1 lacks OES_standard_derivatives, which dFdx, dFdy and fwidth need",
            };
        }
    }
    if (!/\bvoid\s+main\s*\(\s*(void\s*)?\)/.test(code)) {
        return {
            line: 1,
            message:
                code.trim() === '' ? `the ${stage} source is empty: it needs a "void main()"` : `the ${stage} source has no "void main()"`,
        };
    }
    return null;
}

// stage: 'vertex' or 'fragment'. Returns { source, headerLines }.
export function adapt(text, stage) {
    const header = stage === 'vertex' ? [...vertexHeader] : [...fragmentHeader];
    if (stage === 'fragment' && derivativeCall.test(text)) {
        header.unshift('#extension GL_OES_standard_derivatives : enable');
    }
    const body = rename(dropVersion(text), stage === 'vertex' ? vertexNames : fragmentNames);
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
