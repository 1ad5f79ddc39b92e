// The #version line: the page adapts the program's GLSL 1.10 and 1.20.

// Returns { who, message, place } or null.
export function versionRule(reading) {
    const { version } = reading;
    if (!version || ['110', '120'].includes(version.value)) {
        return null;
    }
    const words = `"#version ${version.value}${version.profile ? ' ' + version.profile : ''}"`;
    const place = { line: version.line };
    if (version.value === '100') {
        return {
            who: 'program',
            message: `its desktop OpenGL reads ${words} as GLSL ES, without a default float precision or the built-ins its bitmap draws feed; write #version 120`,
            place,
        };
    }
    if (Number(version.value) <= 140 || version.profile === 'compatibility') {
        return {
            who: 'webgl',
            message: `runs GLSL ES 1.00, which the page adapts from the program's GLSL 1.10 and 1.20 only: ${words} cannot be adapted; write #version 120`,
            place,
        };
    }
    return {
        who: 'program',
        message: `${words} has none of the compatibility built-ins its bitmap draws feed (#version 140 and below have them), so it cannot be adapted either; write #version 120`,
        place,
    };
}

// What WebGL's compiler would say less plainly is said before it is asked:
// a character outside GLSL's set (its log would show it as "?"), asked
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

export function stageRules(reading, stage, derivatives) {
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
