// A source's constants as the knobs see them: every "const float name =
// number;" line outside the comments, the literal a knob writes back, and a
// knob's range.

import { withoutComments } from './adapt.js';

const constantLine = /^[ \t]*const[ \t]+float[ \t]+([A-Za-z_]\w*)[ \t]*=[ \t]*([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)[ \t]*;/gm;

// Every constant of a source outside its comments: { name, value, start,
// end, line }, start and end bounding the number's text, line 1-based.
export function findConstants(text) {
    const found = [];
    for (const match of withoutComments(text).matchAll(constantLine)) {
        const numberAt = match.index + match[0].lastIndexOf(match[2]);
        const line = text.slice(0, numberAt).split('\n').length;
        found.push({ name: match[1], value: Number(match[2]), start: numberAt, end: numberAt + match[2].length, line });
    }
    return found;
}

// A GLSL float literal for a value: four significant digits, always with a
// point or an exponent.
export function floatLiteral(value) {
    let text = String(Number(value.toPrecision(4)));
    if (!/[.e]/.test(text)) {
        text += '.0';
    }
    return text;
}

// A number for a slider's attributes, without float noise (3 * 2.8 is
// 8.399999999999999, 8.4 / 300 is 0.028000000000000004). The browser steps
// in decimal from the attributes' text: with the noise, 300 steps pass the
// top, and the top is then out of reach.
export const noiseless = (value) => Number(value.toPrecision(12));

export function rangeOf(value) {
    if (value > 0) {
        return { min: 0, max: noiseless(3 * value) };
    }
    if (value < 0) {
        return { min: noiseless(3 * value), max: 0 };
    }
    return { min: -1, max: 1 };
}
