// A knob's stand-in source without a browser: the constant becomes a
// uniform, what is initialised from it stops being constant, and every
// line stays where it was (compiler logs keep pointing at the user's lines).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { standInSource } from '../../web/glsl/standin.js';
import { findConstants } from '../../web/glsl/constants.js';

const of = (text, name) =>
    standInSource(
        text,
        findConstants(text).find((c) => c.name === name),
    );

test('the dragged constant becomes a uniform; its dependents, and theirs, plain variables', () => {
    const text = [
        'const float wavelength = 40.0;  // pixels',
        'const float ahead = 26.0;',
        'const float half = wavelength * 0.5;',
        'void main() {',
        '    const float k = 6.2831853 / wavelength;',
        '    const highp float k2 = k * k;',
        '    const float other = ahead + 1.0;',
        '    float kw = k2 * wavelength;',
        '}',
    ].join('\n');
    const out = of(text, 'wavelength').split('\n');
    assert.deepEqual(out, [
        'uniform float wavelength;  // pixels',
        'const float ahead = 26.0;',
        'float half = wavelength * 0.5;',
        'void main() {',
        '    float k = 6.2831853 / wavelength;',
        '    highp float k2 = k * k;',
        '    const float other = ahead + 1.0;',
        '    float kw = k2 * wavelength;',
        '}',
    ]);
});

test('a name that only begins like the constant is not its dependent', () => {
    const text = 'const float a = 1.0;\nconst float ab = 2.0;\nconst float c = ab * 2.0;\n';
    assert.equal(of(text, 'a'), 'uniform float a;\nconst float ab = 2.0;\nconst float c = ab * 2.0;\n');
});
