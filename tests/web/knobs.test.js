// Which constants get knobs, without a browser: the plain lines of a
// source, never one inside a comment, each with the line it is on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { findConstants } from '../../web/glsl/constants.js';
import { loadReader, read } from '../../web/glsl/reader.js';

await loadReader();

test('a constant inside a comment gets no knob; the others keep their places and lines', () => {
    const text = [
        'const float shown = 1.5;',
        '/* const float hidden = 2.0;',
        '   const float alsoHidden = 3.0; */',
        '// const float commented = 4.0;',
        'const float second = -0.25; // const float inTrail = 5.0;',
    ].join('\n');
    const found = findConstants(read(text));
    assert.deepEqual(
        found.map(({ name, value, line }) => ({ name, value, line })),
        [
            { name: 'shown', value: 1.5, line: 1 },
            { name: 'second', value: -0.25, line: 5 },
        ],
    );
    for (const c of found) {
        assert.equal(Number(text.slice(c.start, c.end)), c.value, 'start and end bound the number in the text itself');
    }
});

test('a #define of a number that the code uses gets a knob like a const, and its stand-in reads the uniform', async () => {
    const { standInSource } = await import('../../web/glsl/standin.js');
    const text = [
        '#version 120',
        '#define STRENGTH 0.5',
        '#define TAPS -4',
        '#define UNUSED 3.0',
        '#define PAIR vec2(1.0, 2.0)',
        'void main() { gl_FragColor = vec4(STRENGTH * float(TAPS)) + PAIR.xyxy; }',
    ].join('\n');
    const found = findConstants(read(text));
    assert.deepEqual(
        found.map(({ name, value, line, int }) => ({ name, value, line, int })),
        [
            { name: 'STRENGTH', value: 0.5, line: 2, int: false },
            { name: 'TAPS', value: -4, line: 3, int: true },
        ],
    );
    assert.deepEqual(
        found.map((c) => text.slice(c.start, c.end)),
        ['0.5', '-4'],
    );
    assert.match(standInSource(read(text), 'STRENGTH').source, /^#define STRENGTH sd_knob$/m);
});
