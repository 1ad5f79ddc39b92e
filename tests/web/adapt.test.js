// The source adaptation without a browser: what it renames, what it keeps,
// and how logs find their way back to the user's lines.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { adapt, mapLog, precheck } from '../../web/glsl/adapt.js';
import { repo } from '../../testkit/browser.js';
import { loadReader, read } from '../../web/glsl/reader.js';

await loadReader();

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
    assert.deepEqual(precheck(text, 'fragment', false), {
        line: 2,
        message: "this browser's WebGL 1 lacks OES_standard_derivatives, which dFdx, dFdy and fwidth need",
    });
    assert.equal(precheck('void main() {\n    // fwidth(1.0) in a comment\n}', 'fragment', false), null);
});

test('compiler logs are mapped back to the user lines', () => {
    const { headerLines } = adapt('void main() { }', 'fragment');
    const log = `ERROR: 0:${headerLines + 5}: 'x' : undeclared identifier\nERROR: 0:1: header\n`;
    assert.equal(mapLog(log, headerLines), "ERROR: 0:5: 'x' : undeclared identifier\nERROR: 0:(adapter header): header\n");
});

test('a character outside GLSL is named with its word and line, comments aside', () => {
    const text = '// größe in a comment is fine\nvoid main() {\n    float größe = 1.0;\n}';
    assert.deepEqual(precheck(text, 'fragment'), {
        line: 3,
        message: '"größe" holds a character outside GLSL\'s set (ASCII letters, digits and _)',
    });
    assert.equal(precheck('/* größe */ void main() {}', 'vertex'), null);
});
