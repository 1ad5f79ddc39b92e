// What WebGL's compiler would say less plainly of a stage's source, said
// before it is asked: a character outside GLSL's set (its log would show it as "?"), asked
// first; derivatives where the browser lacks OES_standard_derivatives, and
// no main (its log would say "Missing main()" at line -1), asked last. Each
// returns { who, message, place, plain } or null; a plain message has no
// preface.
export function foreignRule(reading) {
    const { foreign } = reading;
    if (foreign) {
        return {
            who: 'compiler',
            message: `"${foreign.word}" holds a character outside GLSL's set (ASCII letters, digits and _)`,
            place: { start: foreign.at, end: foreign.at + 1 },
            plain: true,
        };
    }
    return null;
}

export function stageRules(reading, stage, { derivatives, textureLod }) {
    if (!textureLod) {
        return {
            who: 'webgl',
            message: "this browser's WebGL 1 lacks EXT_shader_texture_lod, which GL_ARB_shader_texture_lod's calls need",
            place: { line: 1 },
            plain: true,
        };
    }
    if (stage === 'fragment' && !derivatives && reading.derivatives) {
        return {
            who: 'webgl',
            message: "this browser's WebGL 1 lacks OES_standard_derivatives, which dFdx, dFdy and fwidth need",
            place: { line: reading.derivatives },
            plain: true,
        };
    }
    if (!reading.hasMain) {
        const empty = reading.code.trim() === '';
        return {
            who: 'compiler',
            message: empty ? `the ${stage} source is empty: it needs a "void main()"` : `the ${stage} source has no "void main()"`,
            place: { line: 1 },
            plain: true,
        };
    }
    return null;
}
