// The ripple's profile on the page, measured from the frames the pair draws:
// flat beyond the envelope, the lookup's largest shift where the README says,
// a caustic that brightens, and a shift that follows maxShift.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { browserSuite, open, turnKnob, waitFor } from '../../testkit/browser.js';

const chromium = browserSuite();
const page = chromium.url;

// The envelope's reach, from data/myShaderFrag2.glsl: 26 px ahead of the
// front, 130 behind it.
const ahead = 26;
const behind = 130;

async function profileOf(p) {
    await p.waitForFunction(() => document.getElementById('profile').dataset.samples);
    return p.evaluate(() => ({
        radius: Number(document.getElementById('profile').dataset.radius),
        samples: JSON.parse(document.getElementById('profile').dataset.samples),
    }));
}
const peak = (samples) => Math.max(...samples.map((p) => Math.abs(p.shift)));

test('at radius 150 the profile is flat beyond the envelope, shifts and brightens on the ring', async () => {
    const { page: p } = await open(chromium.browser, page('?still=150,430,280'));
    const { radius, samples } = await profileOf(p);
    assert.equal(radius, 150);
    assert.ok(samples.length > 150, `${samples.length} samples`);
    const outside = samples.filter((q) => q.s > ahead + 1 || q.s < -behind - 1);
    assert.ok(outside.length > 20);
    for (const q of outside) {
        assert.ok(Math.abs(q.shift) <= 0.1 && Math.abs(q.brightness - 1) <= 0.02, JSON.stringify(q));
    }
    const inside = samples.filter((q) => q.s > -behind && q.s < ahead);
    assert.ok(Math.max(...inside.map((q) => q.brightness)) > 1.1, 'a bright caustic band');
    assert.ok(Math.min(...inside.map((q) => q.brightness)) < 0.97, 'a dimmer trough');
    console.log(
        `radius 150: peak shift ${peak(samples).toFixed(3)} px, brightness ${Math.min(...inside.map((q) => q.brightness))} to ${Math.max(...inside.map((q) => q.brightness))}`,
    );

    // Halving maxShift halves the shift.
    const full = peak(samples);
    await turnKnob(p, 'maxShift', 1.4);
    // Where this wait ends on its guard, it says what the page said (a
    // build refused as too slow leaves the profile as it was).
    await waitFor(p, (old) => document.getElementById('profile').dataset.samples !== old, {}, JSON.stringify(samples));
    const half = peak((await profileOf(p)).samples);
    console.log(`maxShift 2.8 -> 1.4: peak ${full.toFixed(3)} -> ${half.toFixed(3)} px`);
    assert.ok(Math.abs(half / full - 0.5) < 0.05, `${half} / ${full}`);
    await p.close();
});

test('where the ring is at full strength the shift peaks at the README 2.8 px', async () => {
    // The ring has swelled in by radius 40 and starts to thin beyond 49.
    const { page: p } = await open(chromium.browser, page('?still=45,430,280'));
    const { samples } = await profileOf(p);
    const top = peak(samples);
    console.log(`radius 45: peak shift ${top.toFixed(3)} px`);
    assert.ok(Math.abs(top - 2.8) <= 0.25, `${top}`);
    await p.close();
});
