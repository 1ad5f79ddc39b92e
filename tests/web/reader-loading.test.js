// Before the parser has loaded (the page's first frame): the reading has
// its tokens and says it is loading, the adaptation and its checks work
// from the tokens, and a text with a for loop is known to need the parser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { adapt, precheck } from '../../web/glsl/adapt.js';
import { countsLoops, read, readerState } from '../../web/glsl/reader.js';
import { repo } from '../../testkit/browser.js';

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
    assert.match(precheck('#version 330 core\nvoid main() {}', 'vertex').message, /"#version 330 core" cannot be adapted/);
});

test('a text with a for loop waits for the parser; one without does not', () => {
    assert.equal(countsLoops('void main() { for (int i = 0; i < 9; i++) {} }'), true);
    assert.equal(countsLoops('#define LOOP for\nvoid main() {}'), true, 'in a macro body too');
    assert.equal(countsLoops('// for ever\nvoid main() { float before = 1.0; }'), false, 'not in a comment or a longer name');
});
