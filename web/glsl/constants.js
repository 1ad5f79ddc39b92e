// A source's constants as the knobs see them (the reader's slots: every
// number of a const float or int scalar or vector, outside comments and
// inactive #if blocks), the literal a knob writes back, and a knob's range.

// Every slot of a source's reading: { name ("gain", "tint.y"), constant,
// type, int, value, start, end, line }, start and end bounding the number's
// text, line 1-based. None for a text the reader cannot parse.
export const findConstants = (reading) => reading.constants;

// A GLSL float literal for a value: four significant digits, always with a
// point or an exponent.
export function floatLiteral(value) {
    let text = String(Number(value.toPrecision(4)));
    if (!/[.e]/.test(text)) {
        text += '.0';
    }
    return text;
}

// The literal a slot takes: a whole number for an int, else a float.
export const literalFor = (slot, value) => (slot.int ? String(Math.round(value)) : floatLiteral(value));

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

// The edits that set knobs of a reading to values ([{ name, value }], each
// written as its slot's literal): [{ start, end, insert }] in the user's
// text, or null where a knob is not among its slots.
export function valueEdits(reading, settings) {
    const edits = [];
    for (const { name, value } of settings) {
        const slot = reading.constants.find((c) => c.name === name);
        if (!slot) {
            return null;
        }
        edits.push({ start: slot.start, end: slot.end, insert: literalFor(slot, value) });
    }
    return edits;
}
