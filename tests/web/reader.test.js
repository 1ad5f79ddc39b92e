// The shader reader without a browser, from a table of sources: the loops
// it counts (macros, const bounds, nesting, calls), the constants it gives
// knobs (several declarators, split lines, precision qualifiers, vectors,
// ints, never in comments or inactive #if blocks), and what it says of a
// text that it cannot parse.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { loadReader, read } from '../../web/glsl/reader.js';
import { heaviestLoop, maxLoopRuns } from '../../web/glsl/check/index.js';
import { repo } from '../../testkit/browser.js';

await loadReader();

// A heaviest loop's runs and line (its keyword node left out).
const counted = (loop) => loop && { runs: loop.runs, line: loop.line };

const main = (body, before = '') => `${before}void main() {\n${body}\n}\n`;

test('loops are counted as they run: through macros, const bounds, nesting and calls', () => {
    for (const [name, text, want] of [
        ['a literal bound', main('for (int i = 0; i < 200; ++i) { }'), { runs: 200, line: 2 }],
        ['a macro bound', main('for (int i = 0; i < RUNS; i++) { }', '#define RUNS 1000000000\n'), { runs: 1e9, line: 3 }],
        ['a function-like macro', main('for (int i = 0; i < TIMES(4); i++) { }', '#define TIMES(n) (n * 250)\n'), { runs: 1000, line: 3 }],
        [
            'a const int bound from a macro',
            main('for (int i = 0; i < N; i++) { }', '#define M 30\nconst int N = M * 2;\n'),
            { runs: 60, line: 4 },
        ],
        ['nested', main('for (int i = 0; i < 1000; i++) {\n    for (int j = 0; j <= 999; j++) { }\n}'), { runs: 1e6, line: 3 }],
        ['a float counter, a step', main('for (float t = 0.0; t < 3.0; t += 0.5) { }'), { runs: 6, line: 2 }],
        ['counting down', main('for (int i = 10; i > 0; i -= 2) { }'), { runs: 5, line: 2 }],
        ['the heavier of two', main('for (int i = 0; i < 5; ++i) { }\nfor (int j = 0; j < 7; ++j) { }'), { runs: 7, line: 3 }],
        [
            'through a function called in a loop',
            main(
                'for (int k = 0; k < 20000; ++k) { x += f(1.0); }',
                'float x;\nfloat f(float v) {\n    float s = 0.0;\n    for (int i = 0; i < 20000; i++) { s += v; }\n    return s;\n}\n',
            ),
            { runs: 4e8, line: 4 },
        ],
        [
            'through two calls deep',
            main(
                'for (int k = 0; k < 10; ++k) { g(); }',
                'void f() { for (int i = 0; i < 100; i++) { } }\nvoid g() { for (int j = 0; j < 3; j++) f(); }\n',
            ),
            { runs: 3000, line: 1 },
        ],
        ['a loop in a function never called', 'void f() { for (int i = 0; i < 100; i++) { } }\nvoid main() { }\n', null],
        ['an unknown bound', main('for (int i = 0; i < unknown; ++i) { }'), null],
        ['in a comment', main('// for (int i = 0; i < 1000000000; ++i) { }'), null],
        ['in an inactive block', main('#if 0\nfor (int i = 0; i < 1000000000; ++i) { }\n#endif'), null],
    ]) {
        assert.deepEqual(counted(heaviestLoop(read(text))), want, name);
    }
    assert.ok(heaviestLoop(read(main('for (int i = 0; i < RUNS; i++) { }', '#define RUNS 1000000000\n'))).runs > maxLoopRuns);
});

const slots = (text) =>
    read(text).constants.map(({ name, value, line, int, start, end }) => ({ name, value, line, int, text: text.slice(start, end) }));
const slot = (name, value, line, text, int = false) => ({ name, value, line, int, text });

test('every const float or int scalar or vector gets a knob a number, where its number is', () => {
    for (const [name, text, want] of [
        ['several on one line', 'const float gainA = 1.0, gainB = -2.0;', [slot('gainA', 1, 1, '1.0'), slot('gainB', -2, 1, '-2.0')]],
        ['split over lines, with a precision', 'const highp float\n    split =\n    3.5;', [slot('split', 3.5, 3, '3.5')]],
        ['an int', 'const int taps = 4;', [slot('taps', 4, 1, '4', true)]],
        [
            'a vector',
            'const vec3 tint = vec3(1.0, 0.8, -.6);',
            [slot('tint.x', 1, 1, '1.0'), slot('tint.y', 0.8, 1, '0.8'), slot('tint.z', -0.6, 1, '-.6')],
        ],
        ['an int vector', 'const ivec2 cell = ivec2(4, 0x10);', [slot('cell.x', 4, 1, '4', true), slot('cell.y', 16, 1, '0x10', true)]],
        ['local, after a comment on its line', 'void f() { /* x */ const float k = 2.5; }', [slot('k', 2.5, 1, '2.5')]],
        ['in comments', '// const float a = 1.0;\n/* const float b = 2.0;\n const float c = 3.0; */', []],
        ['in an inactive block', '#if 0\nconst float dead = 1.0;\n#else\nconst float live = 2.0;\n#endif', [slot('live', 2, 4, '2.0')]],
        [
            'behind an undefined #ifdef',
            '#ifdef FANCY\nconst float dead = 1.0;\n#endif\nconst float after = 2.0;',
            [slot('after', 2, 4, '2.0')],
        ],
        // (a is K, whose own knob is its #define's number)
        ['on a line a macro changed', '#define K 2.0\nconst float a = K, b = 3.0;', [slot('K', 2, 1, '2.0'), slot('b', 3, 2, '3.0')]],
        [
            'not a literal',
            'const float a = 2.0 * 3.0;\nconst vec2 v = vec2(1.0);\nconst float c[2] = float[2](1.0, 2.0);\nuniform float u;',
            [],
        ],
    ]) {
        assert.deepEqual(slots(`${text}\nvoid main() { }\n`), want, name);
    }
});

test("the repository's pair: a knob on every constant line, by the same name, on its number", async () => {
    for (const file of ['data/myShaderVert.glsl', 'data/myShaderFrag2.glsl']) {
        const text = await readFile(path.join(repo, file), 'utf8');
        const lines = [...text.matchAll(/^[ \t]*const[ \t]+float[ \t]+(\w+)[ \t]*=[ \t]*([-+]?[\d.]+)[ \t]*;/gm)];
        const want = lines.map((m) => slot(m[1], Number(m[2]), text.slice(0, m.index).split('\n').length, m[2]));
        assert.ok(want.length >= 5, `${file} has its constants`);
        assert.deepEqual(slots(text), want, file);
    }
});

test('a text the parser cannot read keeps its tokens and says where the reader stopped', () => {
    const text = '#version 120\nvoid main() {\n    gl_FragColor = vec4(1.0) @ 2.0;\n    float d = dFdx(1.0);\n}\n';
    const reading = read(text);
    assert.equal(reading.parsed, false);
    assert.equal(reading.problem.line, 3);
    assert.match(reading.problem.message, /parser stopped/);
    assert.deepEqual(reading.constants, []);
    assert.equal(heaviestLoop(reading), null);
    assert.equal(reading.derivatives, 4, 'derivatives by the tokens');
    assert.deepEqual([...reading.stages], ['fragment'], 'the stage by the tokens');
    assert.equal(reading.hasMain, true, 'no refusal for main: the compiler says what is wrong');
});

test('a reading tells the version, the derivatives, main, the stage and the comments', () => {
    const text = '#version 120\n// gl_Position = x;\nvoid main() {\n    gl_FragColor = vec4(fwidth(1.0)); /* c */\n}\n';
    const reading = read(text);
    assert.deepEqual(reading.version, { line: 1, value: '120', profile: null });
    assert.equal(reading.derivatives, 4);
    assert.equal(reading.hasMain, true);
    assert.deepEqual([...reading.stages], ['fragment']);
    assert.deepEqual(
        reading.comments.map(([s, e]) => text.slice(s, e)),
        ['// gl_Position = x;', '/* c */'],
    );
    assert.equal(read('float f() { return 1.0; }\n').hasMain, false);
    assert.equal(read('void main(void) {}\n').hasMain, true);
    assert.equal(read(text), reading, 'a text is read once');
});

test("scripts/plot-wave.py models the constants the page's reader finds", async (t) => {
    const { execFileSync } = await import('node:child_process');
    let printed;
    try {
        printed = execFileSync('python3', [path.join(repo, 'scripts/plot-wave.py'), '--constants'], { encoding: 'utf8' });
    } catch (error) {
        if (error.code === 'ENOENT') {
            t.skip('python3 is missing');
            return;
        }
        throw error;
    }
    const page = {};
    for (const file of ['data/myShaderVert.glsl', 'data/myShaderFrag2.glsl']) {
        for (const c of read(await readFile(path.join(repo, file), 'utf8')).constants) {
            page[c.name] = c.value;
        }
    }
    assert.deepEqual(JSON.parse(printed), page);
});

test('where the preprocessor stops, the reading still has the #version line and the place it stopped', () => {
    const text = '#version 120\n#define SAME(x) x\n#define OPEN SAME(\nvoid main() {\n    gl_FragColor = OPEN vec4(1.0));\n}\n';
    const reading = read(text);
    assert.equal(reading.parsed, false);
    assert.deepEqual(reading.version, { line: 1, value: '120', profile: null });
    assert.equal(reading.problem.line, 5);
    assert.match(reading.problem.message, /^the preprocessor stopped: /);
});

test('every name of GLSL 1.10 and 1.20 is read as a name, though later versions made it a keyword; in GLSL 1.30 it is the keyword', async () => {
    const { laterKeywords } = await import('../../web/glsl/source/names.js');
    const { checkSource } = await import('../../web/glsl/check/index.js');
    for (const word of laterKeywords) {
        const text = `#version 120\nstruct S { float ${word}; };\nfloat ${word}Of(float ${word}) { return ${word}; }\nvoid main() {\n    S s = S(1.0);\n    float ${word} = s.${word};\n    int ix = int(gl_FragCoord.x);\n    gl_FragColor = vec4(${word}Of(${word}) + float(ix / 2));\n}\n`;
        const reading = read(text);
        assert.ok(reading.parsed, `${word}: ${reading.problem?.message}`);
        const names = new Set();
        visitNames(reading.tree, names);
        assert.ok(names.has(word) && !names.has(word.toUpperCase()), `${word}: the tree holds the word itself`);
        assert.deepEqual(checkSource(reading, 'fragment'), [], word);
    }
    const flat130 = read('#version 130\nflat in float strength;\nout vec4 colour;\nvoid main() { colour = vec4(strength); }\n');
    assert.ok(flat130.parsed, 'flat is a qualifier in GLSL 1.30');
});

test('a source the reader cannot read whole, whose adaptation needs the tree, is refused at the token where it stopped', async () => {
    const { checkSource } = await import('../../web/glsl/check/index.js');
    const text = '#version 120\nvoid main() {\n    float f = 1 / 2;\n    float out = f;\n    gl_FragColor = vec4(out);\n}\n';
    const [d] = checkSource(read(text), 'fragment');
    assert.equal(d?.refusedBy, 'page');
    assert.match(d.message, /cannot read this source whole \(the parser stopped: .*\), so it cannot adapt it for WebGL 1/);
    assert.equal(d.line, 4);
    assert.equal(text.slice(d.from, d.to), 'o', 'on the token it stopped at');
});

// Every name a tree's nodes hold.
function visitNames(node, names) {
    if (Array.isArray(node)) {
        node.forEach((n) => visitNames(n, names));
    } else if (node && typeof node === 'object') {
        for (const [key, value] of Object.entries(node)) {
            if ((key === 'identifier' || key === 'selection') && typeof value === 'string') {
                names.add(value);
            } else if (key !== 'scopes' && key !== 'location') {
                visitNames(value, names);
            }
        }
    }
}
