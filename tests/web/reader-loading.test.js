// Before the parser has loaded (the page's first frame): the reading has
// its tokens and says it is loading, the adaptation and its checks work
// from the tokens, and a text with a for loop is known to need the parser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { adapt as adaptReading } from '../../web/glsl/adapt.js';
import { checkSource, needsParser as needsParserOf } from '../../web/glsl/check/index.js';
import { read, readerState } from '../../web/glsl/reader.js';
import { repo } from '../../testkit/browser.js';

const adapt = (text, stage) => adaptReading(read(text), stage);
const precheck = (text, stage) => checkSource(read(text), stage)[0] ?? null;
const needsParser = (text) => needsParserOf(read(text));

test('before the parser loads, the repository pair adapts from its tokens alone', async () => {
    assert.equal(readerState(), 'loading');
    for (const [file, stage] of [
        ['data/myShaderVert.glsl', 'vertex'],
        ['data/myShaderFrag2.glsl', 'fragment'],
    ]) {
        const text = await readFile(path.join(repo, file), 'utf8');
        const reading = read(text);
        assert.equal(reading.loading, true);
        assert.deepEqual(reading.constants, [], 'no knobs yet');
        assert.deepEqual(reading.version, { line: 1, value: '120', profile: null });
        assert.equal(precheck(text, stage), null, file);
        const { source, headerLines } = adapt(text, stage);
        const lines = source.split('\n');
        assert.equal(lines[headerLines], '', `${file}: its #version line blanked`);
        assert.doesNotMatch(read(source).code, /\bgl_(Vertex|MultiTexCoord0|TexCoord|FrontColor|Color|ModelViewProjectionMatrix)\b/);
        assert.equal(source.includes('GL_OES_standard_derivatives'), stage === 'fragment', `${file}: derivatives by the tokens`);
    }
    assert.match(
        precheck('#version 330 core\nvoid main() {}', 'vertex').message,
        /"#version 330 core" has none of the compatibility built-ins .* cannot be adapted/,
    );
});

test('a text with a for loop or an int outside brackets waits for the parser; one without does not', () => {
    assert.equal(needsParser('void main() { for (int i = 0; i < 9; i++) {} }'), true);
    assert.equal(needsParser('#define LOOP for\nvoid main() {}'), true, 'in a macro body too');
    assert.equal(needsParser('// for ever\nvoid main() { float before = 1.0; }'), false, 'not in a comment or a longer name');
    assert.equal(needsParser('void main() { float x = clamp(y, 0, 1); }'), true, 'an int GLSL 1.20 may make a float');
    assert.equal(
        needsParser('#version 120\nvoid main() { vec4 c = gl_TexCoord[0]; float x = 2.8e1; }'),
        false,
        'an index, a directive, a float',
    );
});

test('before the parser loads, what the tokens show the program refuses is refused already', () => {
    const problem = precheck('#version 120\nconst highp float x = 1.0;\nvoid main() {}', 'fragment');
    assert.equal(problem.refusedBy, 'program');
    assert.equal(problem.line, 2);
});
