// Opening sources from files, without a browser: each file goes to the stage
// its name or its text says, and a file that cannot be taken is refused by
// name with nothing taken.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { maxSourceBytes, readSources, stageOf } from '../../web/files/open.js';
import { loadReader } from '../../web/glsl/reader.js';

await loadReader();

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const vertexText = 'void main() { gl_Position = gl_Vertex; }\n';
const fragmentText = 'void main() { gl_FragColor = vec4(1.0); }\n';

test('a file goes to the stage its name says, or else the one its text writes', () => {
    for (const [name, text, stage] of [
        ['myShaderVert.glsl', fragmentText, 'vertex'], // the name first, as the program's are named
        ['myShaderFrag2.glsl', vertexText, 'fragment'],
        ['water_vertex.glsl', '', 'vertex'],
        ['ripple.frag', '', 'fragment'],
        ['ripple.vs', '', 'vertex'],
        ['convert.glsl', vertexText, 'vertex'], // "convert" is no word "vert": by its text
        ['converter.glsl', fragmentText, 'fragment'],
        ['water.glsl', vertexText, 'vertex'],
        ['water.glsl', 'void main() { gl_FragData[0] = vec4(0.0); }', 'fragment'],
        ['water.glsl', '// not gl_FragColor\n' + vertexText, 'vertex'], // comments say nothing
        ['vertfrag.glsl', fragmentText, 'fragment'], // a name of both words: by its text
        ['water.glsl', 'void main() { }', null],
        ['water.glsl', vertexText + fragmentText, null],
    ]) {
        assert.equal(stageOf(name, text), stage, `${name}: ${JSON.stringify(text)}`);
    }
});

test("the repository's own two files open as its pair", async () => {
    const files = [];
    for (const name of ['myShaderFrag2.glsl', 'myShaderVert.glsl']) {
        files.push(new File([await readFile(path.join(repo, 'data', name))], name));
    }
    const sources = await readSources(files);
    assert.equal(sources.vertex.text, await readFile(path.join(repo, 'data/myShaderVert.glsl'), 'utf8'));
    assert.equal(sources.fragment.text, await readFile(path.join(repo, 'data/myShaderFrag2.glsl'), 'utf8'));
    // One file opens one stage; a byte-order mark is no part of the text.
    const one = await readSources([new File(['\ufeff' + vertexText], 'water.glsl')]);
    assert.deepEqual(one, { vertex: { name: 'water.glsl', text: vertexText } });
});

test('a file that is not text, too large, of no stage told, or a second of a stage is refused by name', async () => {
    const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
    const big = new File([new Uint8Array(maxSourceBytes + 1).fill(0x20)], 'huge.glsl');
    for (const [files, message] of [
        [[new File([png], 'picture.glsl')], /^picture\.glsl is not a text file/],
        [[new File([new Uint8Array([0x67, 0xff, 0x6c])], 'latin.glsl')], /^latin\.glsl is not a text file/], // not UTF-8
        [[new File(['void main() {}\u0007'], 'bell.glsl')], /^bell\.glsl is not a text file/],
        [[big], /^huge\.glsl is 1\.0 MB, more than the 1\.0 MB a shader source may be here/],
        [[new File(['void main() { }'], 'water.glsl')], /^water\.glsl: neither its name .* nor what it writes/],
        [
            [new File([vertexText], 'a.glsl'), new File([vertexText], 'myShaderVert.glsl')],
            /^a\.glsl and myShaderVert\.glsl are both vertex sources/,
        ],
        [[new File([vertexText], 'myShaderVert.glsl'), new File([png], 'myShaderFrag2.glsl')], /^myShaderFrag2\.glsl is not a text/],
        [[], /one or two shader files.*\(0 were given\)/],
        [[1, 2, 3].map((i) => new File([vertexText], `v${i}.glsl`)), /3 were given/],
    ]) {
        await assert.rejects(readSources(files), (error) => {
            assert.match(error.message, message);
            assert.match(error.message, /the editors are unchanged$/);
            return true;
        });
    }
});
