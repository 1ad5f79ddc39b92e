// Random valid GLSL 1.20 fragment sources for the repository's vertex
// source, seeded, for both places to build: expressions over the pair's
// uniforms and varyings, int arithmetic that GLSL 1.20 turns into floats,
// swizzles, a helper function, a loop with constant bounds and a struct,
// with names that later GLSL versions made keywords (flat, layout, buffer,
// sample, ...) among the plain ones. Every source is one the program
// builds; what the page does with it is what the tests ask.
//
// As a command, for the program's suite (tests/pairs_tests.cpp):
//   node testkit/programs.js SEED COUNT DIR   writes DIR/NAME.frag, one a program
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { generator } from './random.js';

// Names a program may give its own things: plain ones, and GLSL 1.20 names
// that later versions reserve.
export const namePool = [
    'gain',
    'wave',
    'ring',
    'tilt',
    'flat',
    'layout',
    'buffer',
    'patch',
    'precise',
    'sample',
    'shared',
    'smooth',
    'uint',
    'subroutine',
    'coherent',
    'readonly',
    'noperspective',
    'case',
];

// Random float expressions of the pair's inputs and the local `a`, from
// `random`: { leaf, expression }.
function expressionsOf(random, a) {
    const pick = (list) => list[Math.floor(random() * list.length)];
    const chance = (p) => random() < p;
    const number = () => (Math.floor(random() * 90) / 10 + 0.1).toFixed(1);
    // Small floats of the pair's inputs, each between about -1 and 1.
    const inputs = [
        'radius / 300.0',
        'dt / 6.3',
        'mouse.x / dim.x',
        '(mouse.y / dim.y)',
        'float(warp)',
        'strength',
        'uv.x',
        'uv.y',
        'sin(dt)',
        'cos(uv.x * 3.0)',
        `${a}`,
        'centre.x / 800.0',
        'length(uv - 0.5)',
    ];
    const leaf = () => (chance(0.3) ? `${number()} * ${pick(inputs)}` : pick(inputs));
    const expression = (depth = 0) => {
        if (depth > 2 || chance(0.35)) {
            return leaf();
        }
        const [x, y] = [expression(depth + 1), expression(depth + 1)];
        return pick([
            `(${x} + ${y})`,
            `(${x} * ${y})`,
            `(${x} - ${y}) * 0.5`,
            `mix(${x}, ${y}, 0.25)`,
            `clamp(${x}, -1.0, 1.0)`,
            `max(${x}, ${y})`,
            `abs(${x})`,
        ]);
    };
    return { leaf, expression };
}

// One fragment source from `random`.
export function programOf(random) {
    const pick = (list) => list[Math.floor(random() * list.length)];
    const chance = (p) => random() < p;
    const names = [...namePool].sort(() => random() - 0.5).slice(0, 6);
    const [a, b, helper, field, index, scratch] = names;
    const { leaf, expression } = expressionsOf(random, a);
    const swizzle = () => pick(['.xy', '.yx', '.xx', '.gr', '.st']);
    const struct = chance(0.5);
    const lines = [
        '#version 120',
        'uniform sampler2D tex;',
        'uniform bool warp;',
        'uniform float radius;',
        'uniform float dt;',
        'uniform vec2 mouse;',
        'uniform vec2 dim;',
        'varying float strength;',
        'varying vec2 centre;',
        ...(struct ? [`struct Lens { float ${field}; vec2 shift; };`] : []),
        `float ${helper}(float ${b}, vec2 at) {`,
        `    return clamp(${b} * 0.5 + at${pick(['.x', '.y'])} * 0.25, -1.0, 1.0);`,
        '}',
        'void main() {',
        '    vec2 uv = gl_TexCoord[0].st;',
        `    float ${a} = ${leaf().replace(new RegExp(`\\b${a}\\b`, 'g'), 'uv.x')};`,
        `    int ${index} = int(gl_FragCoord.x) / ${2 + Math.floor(random() * 60)};`,
        `    float ${scratch} = ${index} / ${3 + Math.floor(random() * 9)} + ${Math.floor(random() * 4)};`,
        `    ${scratch} = ${scratch} / 64.0;`,
    ];
    if (chance(0.6)) {
        lines.push(`    for (int i = 0; i < ${1 + Math.floor(random() * 6)}; i++) {`, `        ${a} += ${expression()} * 0.1;`, '    }');
    }
    if (struct) {
        lines.push(
            `    Lens lens = Lens(${expression()}, vec2(${leaf()}, ${leaf()}));`,
            `    ${a} += lens.${field} * 0.2 + lens.shift.y * 0.1;`,
        );
    }
    lines.push(
        `    vec2 shift = vec2(${expression()}, ${expression()})${swizzle()} * 0.01;`,
        // The picture at its own texels: a lookup between two texels is
        // the driver's to round (the texture is nearest-sampled).
        '    vec4 colour = texture2D(tex, uv);',
        `    float light = ${helper}(${expression()}, uv${swizzle()} + shift) * 0.3 + ${scratch} * 0.1;`,
        '    gl_FragColor = vec4(clamp(colour.rgb * (1.0 + light) + vec3(0.05 * ' + a + '), 0.0, 1.0), colour.a) * gl_Color;',
        '}',
        '',
    );
    return lines.join('\n');
}

// `count` programs from `seed`: [{ name, fragment }].
export function generatePrograms(seed, count) {
    const random = generator(seed);
    return Array.from({ length: count }, (_, i) => ({ name: `program-${seed}-${i}`, fragment: programOf(random) }));
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
    const [seed, count, dir] = process.argv.slice(2);
    await mkdir(dir, { recursive: true });
    for (const { name, fragment } of generatePrograms(Number(seed), Number(count))) {
        await writeFile(path.join(dir, `${name}.frag`), fragment);
    }
}
