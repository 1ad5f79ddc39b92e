// Drafts as people make them: two tabs at one address each keep their own
// through a reload and the other's typing and Revert; the address opened
// anew brings back the newest draft and offers the others; and a draft that
// does not build still shows a picture, the repository's, with the reason
// in the status line and at its line in the editor.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { browserSuite, edit, grab, nextBuild, open, reported, rms, waitForState } from '../../testkit/browser.js';

const chromium = browserSuite();
const text = (p) => p.$eval('#fragment', (e) => e.value);

// An edit of the fragment source's constant `name` to `value`, built
// (in front: a tab behind others paints nothing).
async function setConstant(p, name, value) {
    await p.bringToFront();
    const from = await reported(p);
    const source = await text(p);
    const edited = source.replace(new RegExp(`const float ${name} = [^;]*;`), `const float ${name} = ${value};`);
    assert.notEqual(edited, source, name);
    await edit(p, 'fragment', edited);
    await nextBuild(p, from);
    return edited;
}

// A reload, its beforeunload question let go.
async function reload(p) {
    await p.bringToFront();
    const letGo = (dialog) => dialog.accept();
    p.on('dialog', letGo);
    await p.reload();
    await waitForState(p);
    p.off('dialog', letGo);
}

test("each tab keeps its own draft: a reload brings back the tab's own, another tab's typing or Revert never loses it", async () => {
    const { page: a } = await open(chromium.browser, chromium.url());
    const original = await text(a);
    const textA = await setConstant(a, 'centreCalm', '30.0');
    // Opened anew at the address: the newest draft made there comes back.
    const { page: b } = await open(chromium.browser, chromium.url(), { keepDrafts: true });
    assert.equal(await text(b), textA, "a new tab brings back the address's newest draft");
    assert.match(await b.$eval('#edited', (e) => e.textContent), /^Your edits of .* are back: another tab at this address made them/);
    const textB = await setConstant(b, 'behind', '100.0');
    await reload(a);
    assert.equal(await text(a), textA, "a reload brings back the tab's own draft, not the other tab's");
    assert.match(await a.$eval('#edited', (e) => e.textContent), /this tab kept them/);
    // A third tab: the newest draft (B's), and A's offered.
    const { page: c } = await open(chromium.browser, chromium.url(), { keepDrafts: true });
    assert.equal(await text(c), textB);
    assert.equal(await c.$eval('#draft-offers', (e) => e.hidden), false, 'the other draft offered');
    const from = await reported(c);
    await c.click('#draft-offer-list [data-draft="0"]');
    await nextBuild(c, from);
    assert.equal(await text(c), textA, "the offered draft taken: A's");
    // Revert in B drops only B's draft.
    await b.bringToFront();
    const reverted = await reported(b);
    await b.click('#revert');
    await nextBuild(b, reverted);
    assert.equal(await text(b), original);
    await reload(a);
    assert.equal(await text(a), textA, "another tab's Revert leaves this tab's draft");
    await reload(b);
    assert.equal(await text(b), original, "the reverted tab's draft is gone");
    for (const p of [a, b, c]) {
        await p.close();
    }
});

test('a draft that does not build still shows a picture: the repository pair, the reason in the status line and at its line', async () => {
    const { page: p } = await open(chromium.browser, chromium.url('?still=150,430,280'));
    const repositoryFrame = await grab(p);
    const source = await text(p);
    const broken = source.replace('gl_FragColor = colour * gl_Color;', 'gl_FragColor = colour * gl_Color');
    const line = broken.split('\n').findIndex((l) => l.includes('gl_FragColor = colour * gl_Color')) + 1;
    const from = await reported(p);
    await edit(p, 'fragment', broken);
    await nextBuild(p, from);
    await reload(p);
    assert.equal(await text(p), broken, 'the draft stays in the editor');
    await p.waitForFunction(() => /drawn meanwhile/.test(document.getElementById('status').textContent), { timeout: 60000 });
    assert.equal(await p.evaluate(() => document.documentElement.dataset.state), 'ready');
    const status = await p.$eval('#status', (e) => e.textContent);
    assert.equal(
        status,
        `your edits do not build: myShaderFrag2.glsl, line ${line}: a ";" is missing at the end of this line; the repository's pair is drawn meanwhile`,
    );
    const diagnostics = JSON.parse(await p.$eval('#fragment', (e) => e.dataset.diagnostics));
    assert.equal(diagnostics[0]?.line, line, `marked at the line that lacks it: ${JSON.stringify(diagnostics)}`);
    assert.ok(/syntax error/.test(await p.$eval('#log', (e) => e.textContent)), "the log keeps the compiler's own words");
    assert.equal(rms(await grab(p), repositoryFrame), 0, "the repository pair's frame");
    await p.close();
});

test("a link's pair is not replaced by a draft made at the plain address", async () => {
    const { page: p } = await open(chromium.browser, chromium.url());
    const repository = { vertex: await p.$eval('#vertex', (e) => e.value), fragment: await text(p) };
    const linked = { ...repository, fragment: repository.fragment.replace(/const float focus = [^;]*;/, 'const float focus = 0.4;') };
    await setConstant(p, 'centreCalm', '31.0'); // a draft at the plain address
    const { encodePair } = await import('../../web/files/share.js');
    const { page: q } = await open(chromium.browser, chromium.url(await encodePair(linked, repository)), { keepDrafts: true });
    assert.equal(await text(q), linked.fragment, "the link's pair, not the plain address's draft");
    assert.equal(await q.$eval('#draft-offers', (e) => e.hidden), true, 'no draft of another address offered');
    await p.close();
    await q.close();
});
