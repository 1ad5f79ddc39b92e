// The link's #pair= without a browser: a round trip, and records that are
// not of the page's making (damaged, hand-made) refused as damaged, never
// read as a pair or blamed on a version of a file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { decodePair, encodePair } from '../../web/files/share.js';

const repository = { vertex: 'a\nb\nc\nd', fragment: 'x\ny\nz\nw' };

async function hashOf(json) {
    const bytes = new TextEncoder().encode(json);
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return '#pair=' + Buffer.from(await new Response(stream).arrayBuffer()).toString('base64url');
}

test('a link carries an edited pair there and back', async () => {
    const pair = { vertex: repository.vertex, fragment: 'x\nY\nz\nw' };
    assert.deepEqual(await decodePair(await encodePair(pair, repository), repository), pair);
    assert.equal(await encodePair(repository, repository), '', "the repository's pair needs no link");
    assert.equal(await decodePair('', repository), null);
});

test('a record not of the page making is damaged', async () => {
    for (const json of [
        'null',
        '[1,2]',
        '"text"',
        '42',
        '{"v":42}',
        '{"f":null}',
        '{"v":{"base":"x"}}',
        '{"f":{"base":"x","head":-1,"tail":0,"lines":[]}}',
        '{"f":{"base":"x","head":0,"tail":0,"lines":[1]}}',
        '{"v":"a","x":1}',
    ]) {
        await assert.rejects(decodePair(await hashOf(json), repository), /damaged or cut short/, json);
    }
    await assert.rejects(decodePair('#pair=%%%', repository), /damaged or cut short/);
    assert.equal(await decodePair(await hashOf('{}'), repository), null, 'an empty record is the repository pair');
});
