// The source adaptation without a browser: what it renames, what it keeps,
// and how the checks' and the compiler's diagnostics find their way back to
// the user's lines and tokens.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { adapt as adaptReading } from '../../web/glsl/adapt.js';
import { checkSource, dialectOf } from '../../web/glsl/check/index.js';
import { evaluate } from '../../web/glsl/source/evaluate.js';
import { visitTree } from '../../web/glsl/source/tree.js';
import { compilerDiagnostics } from '../../web/glsl/diagnostics.js';
import { repo } from '../../testkit/browser.js';
import { applyEdits, loadReader, read } from '../../web/glsl/reader.js';

await loadReader();

const adapt = (text, stage) => adaptReading(read(text), stage);
// The first thing said of a source before the compiler is asked, or null.
const precheck = (text, stage, derivatives = true) => checkSource(read(text), stage, { derivatives })[0] ?? null;
const said = (d) => d && { line: d.line, message: d.message };

// Built-ins that GLSL ES 1.00 lacks; what remains is ES's own.
const desktopOnly = /\b(gl_Vertex|gl_MultiTexCoord\d|gl_Color|gl_ModelViewProjectionMatrix|gl_TexCoord|gl_FrontColor)\b/;

for (const [file, stage] of [
    ['data/myShaderVert.glsl', 'vertex'],
    ['data/myShaderFrag2.glsl', 'fragment'],
    ['tests/fixtures/probeVert.glsl', 'vertex'],
    ['tests/fixtures/probeFrag.glsl', 'fragment'],
]) {
    test(`${file} keeps its lines one for one after the header`, async () => {
        const text = await readFile(path.join(repo, file), 'utf8');
        const { source, headerLines } = adapt(text, stage);
        const lines = source.split('\n');
        const own = text.split('\n');
        assert.equal(lines.length, headerLines + own.length);
        assert.doesNotMatch(read(source).code, desktopOnly, 'no built-in of the desktop is left outside the comments');
        assert.doesNotMatch(source, /#\s*version/);
        // Every line that names no built-in is the user's line, unchanged.
        own.forEach((line, i) => {
            if (!desktopOnly.test(line) && !/#\s*version/.test(line)) {
                assert.equal(lines[headerLines + i], line, `line ${i + 1}`);
            }
        });
    });
}

test('the fragment stage reads gl_Color as the vertex stage wrote gl_FrontColor', () => {
    const vertex = adapt('void main() { gl_FrontColor = gl_Color; gl_TexCoord[ 0 ] = gl_MultiTexCoord0; }', 'vertex');
    const fragment = adapt('void main() { gl_FragColor = texture2D(t, gl_TexCoord[0].st) * gl_Color; }', 'fragment');
    assert.match(vertex.source, /sd_FrontColor = sd_Color; sd_TexCoord0 = sd_MultiTexCoord0;/);
    assert.match(fragment.source, /texture2D\(t, sd_TexCoord0\.st\) \* sd_FrontColor;/);
    assert.match(fragment.source, /^varying vec4 sd_FrontColor;$/m);
    // Names that merely contain a built-in's name are left alone.
    assert.match(adapt('float my_gl_Color_x;', 'vertex').source, /my_gl_Color_x/);
});

test('derivatives are enabled only where the fragment source takes them', () => {
    const extension = /^#extension GL_OES_standard_derivatives : enable$/m;
    assert.match(adapt('void main() { float d = dFdx(1.0); }', 'fragment').source, extension);
    assert.doesNotMatch(adapt('void main() { }', 'fragment').source, extension);
    // A browser without the extension is told so at the line that needs it.
    const text = 'void main() {\n    float d = fwidth(1.0);\n}';
    assert.equal(precheck(text, 'fragment', true), null);
    assert.deepEqual(said(precheck(text, 'fragment', false)), {
        line: 2,
        message: "this browser's WebGL 1 lacks OES_standard_derivatives, which dFdx, dFdy and fwidth need",
    });
    assert.equal(precheck('void main() {\n    // fwidth(1.0) in a comment\n}', 'fragment', false), null);
});

test("a compiler's log becomes diagnostics on the user's lines, on the token it quotes", () => {
    const text = 'void main() {\n    float y = 1.0;\n\n\n    gl_FragColor = vec4(x);\n}';
    const { headerLines } = adapt(text, 'fragment');
    const log = `ERROR: 0:${headerLines + 5}: 'x' : undeclared identifier\nERROR: 0:1: header\nERROR: 2 compilation errors.\n`;
    const [undeclared, header, count] = compilerDiagnostics(log, 'fragment', read(text), headerLines);
    const x = text.indexOf('(x)') + 1;
    assert.deepEqual(undeclared, {
        stage: 'fragment',
        from: x,
        to: x + 1,
        line: 5,
        message: "'x' : undeclared identifier",
        refusedBy: 'compiler',
    });
    assert.equal(header.line, 0);
    assert.match(header.message, /0:\(adapter header\): header/);
    assert.equal(count.message, 'ERROR: 2 compilation errors.');
});

test("the compiler's words as the source writes them: a type without the page's precision, the nearest name to one it does not know", () => {
    const text =
        '#version 120\nvoid main() {\n    vec4 colour = vec4(1.0);\n    vec3 q3 = colour.rg;\n    gl_FragColor = gl_Colour * colour;\n}';
    const { headerLines } = adapt(text, 'fragment');
    const log =
        `ERROR: 0:${headerLines + 4}: '=' : cannot convert from 'highp 2-component vector of float' to 'highp 3-component vector of float'\n` +
        `ERROR: 0:${headerLines + 5}: 'gl_Colour' : undeclared identifier\n`;
    const [convert, unknown] = compilerDiagnostics(log, 'fragment', read(text), headerLines);
    assert.equal(convert.message, "'=' : cannot convert from 'vec2' to 'vec3'");
    assert.equal(unknown.message, "'gl_Colour' : undeclared identifier (did you mean gl_Color?)");
    assert.equal(text.slice(unknown.from, unknown.to), 'gl_Colour');
});

test("a check's diagnostic stands on the token or node it is about", () => {
    for (const [text, token] of [
        ['#version 120\nconst highp float x = 1.0;\nvoid main() {}', 'highp'],
        ['#version 120\nfloat f() {\n    return 1 + 2;\n}\nvoid main() {}', '1 + 2'],
        ['#version 120\nvoid main() {\n    for (int i = 0; i < 3; i++) { i = 2; }\n}', 'for'],
    ]) {
        const d = precheck(text, 'fragment');
        const line = text.split('\n')[d.line - 1];
        assert.ok(line.includes(token), `${token}: line ${d.line}`);
        assert.equal(text.slice(d.from, d.to), token, d.message);
    }
});

test('a character outside GLSL is named with its word and line, comments aside', () => {
    const text = '// größe in a comment is fine\nvoid main() {\n    float größe = 1.0;\n}';
    assert.deepEqual(said(precheck(text, 'fragment')), {
        line: 3,
        message: '"größe" holds a character outside GLSL\'s set (ASCII letters, digits and _)',
    });
    assert.equal(precheck('/* größe */ void main() {}', 'vertex'), null);
});

// The body of an adapted fragment source, the header and the blanked
// #version line left out.
const adaptedBody = (text) => {
    const { source, headerLines } = adapt(text, 'fragment');
    return source
        .split('\n')
        .slice(headerLines + 1)
        .join('\n');
};

test("GLSL 1.20's ints become floats where the types are plain, each in the least words", () => {
    for (const [before, after] of [
        ['float x = 1;', 'float x = 1.0;'],
        ['float x = -1;', 'float x = -1.0;'],
        ['float x = 0x10;', 'float x = float(0x10);'],
        ['float y = 2.0; y = y * 2;', 'float y = 2.0; y = y * 2.0;'],
        ['float y = 2.0; y *= 2;', 'float y = 2.0; y *= 2.0;'],
        ['int n = 3; float f = n * 0.5;', 'int n = 3; float f = float(n) * 0.5;'],
        ['ivec2 i = ivec2(1, 2); vec2 v = i;', 'ivec2 i = ivec2(1, 2); vec2 v = vec2(i);'],
        ['ivec2 i = ivec2(1, 2); float a = i.x + 0.5;', 'ivec2 i = ivec2(1, 2); float a = float(i.x) + 0.5;'],
        ['vec3 c = clamp(vec3(2.0), 0, 1);', 'vec3 c = clamp(vec3(2.0), 0.0, 1.0);'],
        ['vec4 c = vec4(0) * 2;', 'vec4 c = vec4(0) * 2.0;'],
        ['bool b = 1.5 > 1;', 'bool b = 1.5 > 1.0;'],
        ['float m = true ? 1 : 0.5;', 'float m = true ? 1.0 : 0.5;'],
        ['int i = 1; int j = i * 2; vec2 v = vec2(1, 2);', 'int i = 1; int j = i * 2; vec2 v = vec2(1, 2);'],
        // An int expression without brackets: its node has no place of its
        // own in the parser's tree, only its parts have.
        ['float x = 1.0 + 1 / 2;', 'float x = 1.0 + float(1 / 2);'],
        ['vec3 c = vec3(1.0); c *= 3 / 2;', 'vec3 c = vec3(1.0); c *= float(3 / 2);'],
    ]) {
        const text = `#version 120\nvoid main() { ${before} gl_FragColor = vec4(1.0); }`;
        assert.equal(precheck(text, 'fragment'), null, before);
        assert.equal(adaptedBody(text), `void main() { ${after} gl_FragColor = vec4(1.0); }`, before);
    }
});

test('an int the page cannot rewrite, or the program would not convert, is refused with who refuses it', () => {
    for (const [text, refusedBy, words] of [
        ['#version 120\n#define HALF(n) n / 2\nvoid main() { float x = 0.5 * HALF(4); }', 'webgl', 'what a macro wrote'],
        ['// no #version: GLSL 1.10\nvoid main() {\n    float x = 1;\n}', 'program', 'GLSL 1.10'],
        ['#version 120\nfloat f() {\n    return 1;\n}\nvoid main() {}', 'program', 'returns an int'],
    ]) {
        const problem = precheck(text, 'fragment');
        assert.equal(problem?.refusedBy, refusedBy, text);
        assert.ok(problem.message.includes(words), problem.message);
        assert.equal(problem.line, 3, text);
    }
});

test("the projection's inverse and transposes are the projection's", () => {
    const constant = (name) => {
        const { source } = adapt(`#version 120\nvoid main() { gl_Position = ${name} * gl_Vertex; }`, 'vertex');
        const line = source.split('\n').find((l) => l.startsWith(`const mat4 sd_${name.slice(3)} =`));
        return line
            .match(/mat4\((.*)\)/)[1]
            .split(', ')
            .map(Number);
    };
    const product = (a, b) =>
        [0, 1, 2, 3].flatMap((c) => [0, 1, 2, 3].map((r) => [0, 1, 2, 3].reduce((sum, k) => sum + a[k * 4 + r] * b[c * 4 + k], 0)));
    const close = (m, want) => m.every((v, i) => Math.abs(v - want[i]) < 1e-6);
    const identity = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
    const p = constant('gl_ProjectionMatrix');
    assert.ok(close(product(p, constant('gl_ProjectionMatrixInverse')), identity));
    assert.ok(close(product(constant('gl_ProjectionMatrixTranspose'), constant('gl_ProjectionMatrixInverseTranspose')), identity));
    assert.ok(close(p, [2 / 800, 0, 0, 0, 0, -2 / 600, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1]), 'window pixels to clip space');
    assert.ok(close(constant('gl_ModelViewMatrixInverseTranspose'), identity));
});

test("where the two languages differ and the meaning is plain, the page adapts: ES's reserved names, macros' ints, GL_ARB_shader_texture_lod", () => {
    for (const [before, after] of [
        ['#define flat 1.0\nvoid main() { float superp = flat; }', '#define sd_flat 1.0\nvoid main() { float sd_superp = sd_flat; }'],
        ['#define TAPS 4\nvoid main() { float w = 1.0 / TAPS; }', '#define TAPS 4\nvoid main() { float w = 1.0 / float(TAPS); }'],
        [
            '#define HALF(n) n / 2\nvoid main() { float w = 0.5 * (HALF(4)); }',
            '#define HALF(n) n / 2\nvoid main() { float w = 0.5 * float((HALF(4))); }',
        ],
        [
            '#extension GL_ARB_shader_texture_lod : enable\nuniform sampler2D t;\nvoid main() { gl_FragColor = texture2DLod(t, vec2(0.5), 0.0); }',
            '#extension GL_EXT_shader_texture_lod : enable\nuniform sampler2D t;\nvoid main() { gl_FragColor = texture2DLodEXT(t, vec2(0.5), 0.0); }',
        ],
    ]) {
        const text = `#version 120\n${before}`;
        assert.equal(precheck(text, 'fragment'), null, before);
        assert.equal(adaptedBody(text), after, before);
    }
    const lod =
        '#version 120\n#extension GL_ARB_shader_texture_lod : enable\nuniform sampler2D t;\nvoid main() { gl_FragColor = texture2DLod(t, vec2(0.5), 0.0); }';
    assert.match(checkSource(read(lod), 'fragment', { textureLod: false })[0].message, /lacks EXT_shader_texture_lod/);
    assert.match(
        precheck(lod.replace(/#extension.*\n/, ''), 'fragment').message,
        /the program would refuse this: texture2DLod\(\) is for the vertex stage only/,
    );
});

test("a uniform's initialiser is dropped and its value set by the page, where the page can work it out", () => {
    const text =
        '#version 120\nconst float half = 0.5;\nuniform float gain = half * 3.0;\nuniform vec3 tint = vec3(0.25);\nuniform bool on = true;\nvoid main() {}';
    const { source, headerLines, uniforms } = adapt(text, 'fragment');
    assert.deepEqual(uniforms, { gain: 1.5, tint: [0.25, 0.25, 0.25], on: 1 });
    assert.deepEqual(source.split('\n').slice(headerLines + 2, headerLines + 5), [
        'uniform float gain ;',
        'uniform vec3 tint ;',
        'uniform bool on ;',
    ]);
    const unknown = precheck('#version 120\nuniform mat2 m = mat2(1.0);\nvoid main() {}', 'fragment');
    assert.equal(unknown.refusedBy, 'webgl');
    assert.match(unknown.message, /takes no initialiser on a uniform \("m = …"\), and the page can set only a value the page can work out/);
});

test("an array indexed by what is neither a constant nor a loop index is named in the page's words, but a uniform array in the vertex stage", () => {
    const body = (index, qualifier = '') =>
        `#version 120\n${qualifier}float a[4];\nvoid main() {\n    int k = int(gl_FragCoord.x);\n    for (int i = 0; i < 4; i++) {\n        gl_FragColor = vec4(a[${index}]);\n    }\n}`;
    for (const index of ['1', 'i', 'i + 1', '3 - i']) {
        assert.equal(precheck(body(index), 'fragment'), null, index);
    }
    const d = precheck(body('k'), 'fragment');
    assert.equal(d.refusedBy, 'webgl');
    assert.match(d.message, /appendix A/);
    assert.equal([d.line, body('k').slice(d.from, d.to)].join(' '), '6 k');
    assert.ok(precheck(body('k', 'uniform '), 'fragment'), 'a uniform array in the fragment stage');
    const vector =
        '#version 120\nvoid main() {\n    vec4 v = vec4(1.0);\n    int k = int(gl_FragCoord.x);\n    gl_FragColor = vec4(v[k]);\n}';
    assert.match(precheck(vector, 'fragment')?.message ?? '', /a vector or a matrix only with constants/, 'a vector too');
    assert.equal(
        precheck(body('k', 'uniform ').replace('gl_FragColor = vec4', 'gl_Position = vec4').replace('gl_FragCoord', 'gl_Vertex'), 'vertex'),
        null,
        'in the vertex stage',
    );
});

test("GLSL 1.30's in and out become GLSL ES 1.00's attribute, varying and gl_FragColor", () => {
    const vertex =
        '#version 130\nin vec4 extra;\nout vec2 uv;\nsmooth out float k;\nvoid f(in float a, out float b) { b = a; }\nvoid main() { uv = gl_Vertex.xy; }';
    const fragment = '#version 130\nuniform sampler2D tex;\nin vec2 uv;\nout vec4 colour;\nvoid main() { colour = texture(tex, uv); }';
    const body = (text, stage) => {
        const { source, headerLines } = adapt(text, stage);
        return source
            .split('\n')
            .slice(headerLines + 1)
            .join('\n');
    };
    assert.equal(precheck(vertex, 'vertex'), null);
    assert.equal(
        body(vertex, 'vertex'),
        'attribute vec4 extra;\nvarying vec2 uv;\nvarying float k;\nvoid f(in float a, out float b) { b = a; }\nvoid main() { uv = sd_Vertex.xy; }',
    );
    assert.equal(precheck(fragment, 'fragment'), null);
    assert.equal(
        body(fragment, 'fragment'),
        'uniform sampler2D tex;\nvarying vec2 uv;\n\nvoid main() { gl_FragColor = texture2D(tex, uv); }',
    );
    const second = precheck(fragment.replace('out vec4 colour;', 'out vec4 colour;\nout vec4 glow;'), 'fragment');
    assert.match(second.message, /the program would build this, but WebGL 1 has one colour output/);
});

test('who refuses is said, and where the fix is plain it is one click: applied, the source passes', () => {
    const fragment = (head, body = '') => `${head}uniform float radius;\n${body}void main() {\n    gl_FragColor = vec4(radius);\n}\n`;
    for (const [text, refusedBy, label] of [
        [fragment('#version 120\n', 'const mediump float gain = 1.0;\n'), 'program', 'remove "mediump"'],
        [fragment('', 'invariant varying vec2 uv;\n'), 'program', 'write #version 120'],
        [fragment('#version 110\n', 'float gain() { float x = 1; return x; }\n'), 'program', 'write #version 120'],
        [fragment('#version 100\n'), 'program', 'write #version 120'],
        [fragment('#version 330\n'), 'program', 'write #version 120'],
    ]) {
        const [d] = checkSource(read(text), 'fragment');
        assert.equal(d?.refusedBy, refusedBy, text);
        assert.equal(d.fix?.label, label, text);
        const fixed = applyEdits(text, d.fix.edits);
        assert.deepEqual(
            checkSource(read(fixed), 'fragment').filter((e) => e.line === d.line),
            [],
            `${text}\nfixed:\n${fixed}`,
        );
    }
});

test("what a stage can only read is the program's refusal, a local of the same name is not; a const parameter declares no constant", () => {
    const fragment = (body, head = '#version 120\n') =>
        `${head}uniform float radius;\nvarying float strength;\nfloat same(const float a) { return sin(a); }\nvoid main() {\n${body}\n    gl_FragColor = vec4(strength + same(radius));\n}\n`;
    for (const [body, says] of [
        ['    strength = 1.0;', '"strength" is a varying'],
        ['    radius += 1.0;', '"radius" is a uniform'],
        ['    strength++;', '"strength" is a varying'],
    ]) {
        const [d] = checkSource(read(fragment(body)), 'fragment');
        assert.equal(d?.refusedBy, 'program', body);
        assert.ok(d.message.includes(says), d.message);
        assert.equal(d.line, 6, body);
    }
    assert.deepEqual(checkSource(read(fragment('    float strength = 1.0; strength = 2.0;')), 'fragment'), []);
    assert.deepEqual(
        checkSource(read(fragment('', '')), 'fragment'),
        [],
        'GLSL 1.10 takes a const parameter and a built-in call in its body',
    );
});

test('an int division that GLSL 1.20 then turns into a float is a warning on its "/", with its value; an int kept an int is not', () => {
    const warned = (body, version = '#version 120\n') => {
        const text = `${version}const int n = 7;\nvoid main() {\n    int k = int(gl_FragCoord.x);\n    ${body}\n    gl_FragColor = vec4(0.0);\n}`;
        const reading = read(text);
        return dialectOf(reading, 'fragment').warnings.map((w) => `${text.slice(w.from, w.to)} ${w.message}`);
    };
    const cases = [
        ['float x = 1.0 + 1 / 2;', ['/ "1 / 2" is an int division: 0; write 2.0 for the fraction']],
        ['float x = 7 / 2;', ['/ "7 / 2" is an int division: 3; write 2.0 for the fraction']],
        ['float x = 0.5 * (n / 2);', ['/ "n / 2" is an int division: 3; write 2.0 for the fraction']],
        ['float x = 1.0 + k / n;', ['/ "k / n" is an int division: its fraction dropped; make one side a float for the fraction']],
        ['float x = float(1 / 2);', []],
        ['int x = 5 / 2;', []],
        ['float x = 1.0 / 2.0;', []],
        ['float x = 1.0 + 4 / 2;', []],
    ];
    for (const [body, expected] of cases) {
        assert.deepEqual(warned(body), expected, body);
    }
    assert.deepEqual(warned('float x = 1.0 + 1 / 2;', ''), [], 'GLSL 1.10 refuses the conversion instead');
    const values = [];
    visitTree(read('#version 120\nconst int m = 7 / 2;\nconst float f = 7.0 / 2.0;\nvoid main() {}').tree.program, {
        declarator_list: (list) => values.push(evaluate(list.declarations[0].initializer, () => ({})).value),
    });
    assert.deepEqual(values, [3, 3.5], "an int division drops its fraction, a float's keeps it");
});
