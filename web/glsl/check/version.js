// The #version line: the page adapts the program's GLSL 1.10, 1.20 and
// 1.30 (version130.js).

import { fix120 } from './language.js';

// Returns { who, message, place, fix } or null.
export function versionRule(reading) {
    const { version } = reading;
    if (!version || (['110', '120', '130'].includes(version.value) && !version.profile)) {
        return null;
    }
    const words = `"#version ${version.value}${version.profile ? ' ' + version.profile : ''}"`;
    const place = { line: version.line };
    const fix = fix120(reading);
    if (version.value === '100') {
        return {
            who: 'program',
            message: `its desktop OpenGL reads ${words} as GLSL ES, without a default float precision or the built-ins its bitmap draws feed; write #version 120`,
            place,
            fix,
        };
    }
    if (Number(version.value) <= 140 || version.profile === 'compatibility') {
        return {
            who: 'webgl',
            message: `runs GLSL ES 1.00, which the page adapts from the program's GLSL 1.10, 1.20 and 1.30 only: ${words} cannot be adapted; write #version 120`,
            place,
            fix,
        };
    }
    return {
        who: 'program',
        message: `${words} has none of the compatibility built-ins its bitmap draws feed (#version 140 and below have them), so it cannot be adapted either; write #version 120`,
        place,
        fix,
    };
}
