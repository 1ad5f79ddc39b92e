// A knob's stand-in source without a browser: the knob's number reads a
// uniform, what is initialised from it stops being constant, and every
// line stays where it was (compiler logs keep pointing at the user's lines).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { standInFor, standInSource } from '../../web/glsl/standin.js';
import { loadReader, read } from '../../web/glsl/reader.js';

await loadReader();

test('the dragged number reads the uniform; its declaration, its dependents and theirs are no longer constant', () => {
    const text = [
        '#version 120',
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
    const { source, uniform } = standInSource(read(text), 'wavelength');
    assert.equal(uniform, 'sd_knob');
    assert.deepEqual(source.split('\n'), [
        '#version 120',
        'uniform float sd_knob;  float wavelength = sd_knob;  // pixels',
        'const float ahead = 26.0;',
        ' float half = wavelength * 0.5;',
        'void main() {',
        '     float k = 6.2831853 / wavelength;',
        '     highp float k2 = k * k;',
        '    const float other = ahead + 1.0;',
        '    float kw = k2 * wavelength;',
        '}',
    ]);
});

test('a component, an int, a second declarator: each reads the uniform of its type', () => {
    for (const [text, name, want] of [
        [
            'const vec3 tint = vec3(1.0, 0.8, 0.6);\nconst vec3 warm = tint * 2.0;\nvoid main() {}',
            'tint.y',
            'uniform float sd_knob;  vec3 tint = vec3(1.0, sd_knob, 0.6);\n vec3 warm = tint * 2.0;\nvoid main() {}',
        ],
        ['const int taps = 4;\nvoid main() {}', 'taps', 'uniform int sd_knob;  int taps = sd_knob;\nvoid main() {}'],
        [
            'const float a = 1.0, b = -2.0;\nconst float c = a * 2.0;\nvoid main() {}',
            'b',
            'uniform float sd_knob;  float a = 1.0, b = sd_knob;\n float c = a * 2.0;\nvoid main() {}',
        ],
        // A name that only begins like the constant is not its dependent.
        [
            'const float a = 1.0;\nconst float ab = 2.0;\nconst float c = ab * 2.0;\nvoid main() {}',
            'a',
            'uniform float sd_knob;  float a = sd_knob;\nconst float ab = 2.0;\nconst float c = ab * 2.0;\nvoid main() {}',
        ],
    ]) {
        assert.equal(standInSource(read(text), name).source, want, name);
    }
});

test('no stand-in for a name without a knob, or a source the reader cannot parse', () => {
    assert.equal(standInSource(read('const float a = 1.0;\nvoid main() {}'), 'b'), null);
    assert.equal(standInSource(read('const float a = 1.0;\nvoid main() { @ }'), 'a'), null);
});

test("a sweep sheet's two knobs, a component among them, each read from a uniform of its own", () => {
    const text = ['const vec2 tint = vec2(0.5, 2.0);', 'const int taps = 3;', 'const float mix2 = tint.y * 2.0;', 'void main() {}'].join(
        '\n',
    );
    const found = standInFor(read(text), [
        { name: 'tint.y', uniform: 'sd_sweep_x' },
        { name: 'taps', uniform: 'sd_sweep_y' },
    ]);
    assert.deepEqual(found.uniforms, { 'tint.y': 'sd_sweep_x', taps: 'sd_sweep_y' });
    assert.deepEqual(found.source.split('\n'), [
        'uniform float sd_sweep_x; uniform int sd_sweep_y;  vec2 tint = vec2(0.5, sd_sweep_x);',
        ' int taps = sd_sweep_y;',
        ' float mix2 = tint.y * 2.0;',
        'void main() {}',
    ]);
    assert.equal(standInFor(read(text), [{ name: 'tint.z', uniform: 'sd_sweep_x' }]), null, 'no such knob');
});
