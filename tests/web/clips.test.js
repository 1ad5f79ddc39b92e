// Clips and pictures to share: Record as MP4 (H.264), WebM (VP9 or VP8) or
// GIF, read back with ffprobe and ffmpeg: a video has one frame a tick, 123
// at exactly 60 a second, 800x600, its first and last frames the page's own
// at those ticks within a lossy codec's tolerance; a GIF lasts the ripple's
// 2.05 s in delays of at least two hundredths, loops, and its first frame is
// the page's within the palette's tolerance. Cancel stops a clip and offers
// none; Save frame gives the canvas pixel for pixel.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { PNG } from 'pngjs';
import { browserSuite, canvasPoint, grab, linkBytes, newPage, open, rms, waitForState } from '../../testkit/browser.js';

const run = promisify(execFile);
const chromium = browserSuite();
const page = chromium.url;

// A lossy codec keeps a frame's structure, not each pixel: the background's
// hairlines and fine texture are what 4:2:0 colour and the quantizer lose
// (H.264 here: 10.8 a pixel). So frames are compared as the means of 4x4
// blocks of window pixels (2x2 of the GIF's half size), where H.264 here
// comes to 3.6 and one tick of the ripple moves the frame by 8.0 (ticks 30
// and 31). The GIF's 256 colours a frame cost about as much.
const blockPixels = 4;
const videoTolerance = 5;
const gifTolerance = 5;

// The root-mean-square difference of red, green and blue (0 to 255) between
// two images' means over k x k blocks.
function blockRms(a, b, k) {
    assert.deepEqual([a.width, a.height], [b.width, b.height]);
    let sum = 0;
    let n = 0;
    for (let by = 0; by + k <= a.height; by += k) {
        for (let bx = 0; bx + k <= a.width; bx += k) {
            for (let c = 0; c < 3; ++c) {
                let d = 0;
                for (let y = by; y < by + k; ++y) {
                    for (let x = bx; x < bx + k; ++x) {
                        const i = (y * a.width + x) * 4 + c;
                        d += a.data[i] - b.data[i];
                    }
                }
                sum += (d / (k * k)) ** 2;
                ++n;
            }
        }
    }
    return Math.sqrt(sum / n);
}

async function haveFfmpeg(t) {
    try {
        await run('ffprobe', ['-version']);
        await run('ffmpeg', ['-version']);
        return true;
    } catch {
        t.skip('ffprobe and ffmpeg (Debian package ffmpeg) are not installed');
        return false;
    }
}

// Records a clip of the given format at the pointer (430, 280); returns its
// file in a scratch folder, the recording's words and the folder.
async function recordAt(format) {
    const p = await newPage(chromium.browser);
    // The workers the page starts, by their scripts' names.
    await p.evaluateOnNewDocument(() => {
        const Own = window.Worker;
        window.kitWorkers = [];
        window.Worker = class extends Own {
            constructor(url, options) {
                super(url, options);
                window.kitWorkers.push(String(url).split('/').pop());
            }
        };
    });
    await p.setViewport({ width: 1400, height: 1000 });
    await p.goto(page());
    await waitForState(p);
    const at = await canvasPoint(p, 430, 280);
    await p.mouse.move(at.x, at.y);
    await p.waitForFunction(() => !document.getElementById('record').disabled);
    await p.select('#record-format', format);
    await p.click('#record');
    await p.waitForSelector('#clip', { timeout: 300000 });
    const name = await p.$eval('#clip', (a) => a.download);
    const status = await p.$eval('#record-status', (e) => e.textContent);
    const bytes = await linkBytes(p, '#clip');
    const workers = await p.evaluate(() => window.kitWorkers);
    await p.close();
    const dir = await mkdtemp(path.join(tmpdir(), 'shaderdemo-clip-'));
    const file = path.join(dir, name);
    await writeFile(file, bytes);
    return { file, name, status, dir, size: bytes.length, workers };
}

async function probe(file) {
    const { stdout } = await run('ffprobe', [
        ...['-v', 'error', '-count_frames', '-select_streams', 'v:0'],
        ...['-show_entries', 'stream=codec_name,nb_read_frames,r_frame_rate,width,height:format=duration', '-of', 'json', file],
    ]);
    const json = JSON.parse(stdout);
    return { ...json.streams[0], duration: Number(json.format.duration) };
}

// Each frame's presentation time in seconds, as the container holds it.
async function frameTimes(file) {
    const { stdout } = await run('ffprobe', [
        ...['-v', 'error', '-select_streams', 'v:0', '-show_entries', 'frame=pts_time,best_effort_timestamp_time', '-of', 'json', file],
    ]);
    return JSON.parse(stdout).frames.map((f) => Number(f.pts_time ?? f.best_effort_timestamp_time));
}

// Frame n of a clip, decoded by ffmpeg, as RGBA.
async function frameOf(file, n) {
    const out = `${file}.${n}.png`;
    await run('ffmpeg', ['-v', 'error', '-i', file, '-vf', `select=eq(n\\,${n})`, '-frames:v', '1', '-pix_fmt', 'rgb24', out]);
    return PNG.sync.read(await readFile(out));
}

// The page's frame at a ?still= state.
async function stillFrame(still) {
    const { page: p } = await open(chromium.browser, page(`?still=${still}`));
    const image = await grab(p);
    await p.close();
    return image;
}

// An image halved by averaging each 2x2 block.
function halved(image) {
    const out = new PNG({ width: image.width / 2, height: image.height / 2 });
    for (let y = 0; y < out.height; ++y) {
        for (let x = 0; x < out.width; ++x) {
            for (let c = 0; c < 4; ++c) {
                let sum = 0;
                for (const [dx, dy] of [
                    [0, 0],
                    [1, 0],
                    [0, 1],
                    [1, 1],
                ]) {
                    sum += image.data[((2 * y + dy) * image.width + 2 * x + dx) * 4 + c];
                }
                out.data[(y * out.width + x) * 4 + c] = Math.round(sum / 4);
            }
        }
    }
    return out;
}

test('Record offers MP4, WebM and GIF; this Chromium makes all three', async () => {
    const { page: p } = await open(chromium.browser, page());
    await p.waitForFunction(() => !document.getElementById('record').disabled);
    const options = await p.$$eval('#record-format option', (all) =>
        all.map((o) => ({ value: o.value, disabled: o.disabled, text: o.textContent })),
    );
    console.log(`formats: ${JSON.stringify(options)}`);
    assert.deepEqual(
        options.map((o) => o.value),
        ['mp4', 'webm', 'gif'],
    );
    assert.deepEqual(
        options.map((o) => o.disabled),
        [false, false, false],
    );
    assert.match(options[0].text, /H\.264/);
    assert.match(options[1].text, /VP9|VP8/);
    await p.close();
});

for (const [format, codecs] of [
    ['mp4', ['h264']],
    ['webm', ['vp9', 'vp8']],
]) {
    test(`a ${format} clip has 123 frames at exactly 60 a second, 800x600, the page's first and last frames`, async (t) => {
        if (!(await haveFfmpeg(t))) {
            return;
        }
        const clip = await recordAt(format);
        try {
            assert.equal(clip.name, `ripple.${format}`);
            const stream = await probe(clip.file);
            console.log(`${format}: ${JSON.stringify(stream)}, ${clip.size} bytes; ${clip.status}`);
            assert.ok(codecs.includes(stream.codec_name), stream.codec_name);
            assert.equal(Number(stream.nb_read_frames), 123);
            assert.equal(stream.r_frame_rate, '60/1');
            assert.deepEqual([stream.width, stream.height], [800, 600]);
            // The first frame at time 0, and each at its own tick's time.
            const late = (await frameTimes(clip.file))
                .map((time, k) => [k, time])
                .filter(([k, time]) => Math.abs(time - k / 60) > 0.5 / 60);
            assert.deepEqual(late, [], 'frames away from their ticks (frame, seconds)');
            // Tick 1 is radius 5 at the pointer; tick 123 the idle frame.
            const first = blockRms(await frameOf(clip.file, 0), await stillFrame('5,430,280'), blockPixels);
            const last = blockRms(await frameOf(clip.file, 122), await stillFrame('idle'), blockPixels);
            console.log(`${format}: first frame rms ${first.toFixed(3)}, last ${last.toFixed(3)}`);
            assert.ok(first <= videoTolerance, `first frame: rms ${first}`);
            assert.ok(last <= videoTolerance, `last frame: rms ${last}`);
        } finally {
            await rm(clip.dir, { recursive: true, force: true });
        }
    });
}

// The delays of a GIF's frames in hundredths of a second, from its Graphic
// Control Extensions, and its loop count (NETSCAPE2.0), read off its bytes.
function gifTiming(bytes) {
    const delays = [];
    let loops = null;
    for (let i = 0; i + 8 < bytes.length; ++i) {
        if (bytes[i] === 0x21 && bytes[i + 1] === 0xf9 && bytes[i + 2] === 4) {
            delays.push(bytes[i + 4] | (bytes[i + 5] << 8));
        }
        if (loops === null && bytes.subarray(i, i + 11).toString() === 'NETSCAPE2.0') {
            loops = bytes[i + 14] | (bytes[i + 15] << 8);
        }
    }
    return { delays, loops };
}

test('a GIF lasts the ripple, loops, and its first frame is the page frame at half the size', async (t) => {
    if (!(await haveFfmpeg(t))) {
        return;
    }
    const clip = await recordAt('gif');
    try {
        assert.equal(clip.name, 'ripple.gif');
        assert.deepEqual(clip.workers, ['gif-worker.js'], "its frames encoded off the page's main thread");
        const stream = await probe(clip.file);
        const { delays, loops } = gifTiming(await readFile(clip.file));
        console.log(`gif: ${JSON.stringify(stream)}, ${clip.size} bytes, delays ${delays.join(' ')}; ${clip.status}`);
        assert.equal(stream.codec_name, 'gif');
        assert.deepEqual([stream.width, stream.height], [400, 300]);
        assert.equal(Number(stream.nb_read_frames), 62, 'every second tick');
        assert.equal(delays.length, 62);
        assert.equal(
            delays.reduce((a, b) => a + b, 0),
            205,
            'as long as the ripple',
        );
        assert.ok(
            delays.every((d) => d >= 2),
            'no delay that browsers slow down',
        );
        assert.equal(loops, 0, 'loops for ever');
        const first = blockRms(await frameOf(clip.file, 0), halved(await stillFrame('5,430,280')), blockPixels / 2);
        console.log(`gif: first frame rms ${first.toFixed(3)}`);
        assert.ok(first <= gifTolerance, `first frame: rms ${first}`);
    } finally {
        await rm(clip.dir, { recursive: true, force: true });
    }
});

test('Cancel stops a clip at once: no file, and Record works again', async () => {
    const { page: p } = await open(chromium.browser, page());
    await p.waitForFunction(() => !document.getElementById('record').disabled);
    await p.select('#record-format', 'webm');
    for (let round = 0; round < 2; ++round) {
        await p.click('#record');
        await p.waitForFunction(() => Number(document.getElementById('record-progress').value) >= 3);
        assert.equal(await p.$eval('#record-progress', (e) => e.hidden), false, 'the progress shows');
        await p.click('#record-cancel');
        await p.waitForFunction(() => /cancelled/.test(document.getElementById('record-status').textContent));
        const after = await p.evaluate(() => ({
            clip: document.getElementById('clip') !== null,
            record: document.getElementById('record').disabled,
            progress: document.getElementById('record-progress').hidden,
            cancel: document.getElementById('record-cancel').hidden,
            value: Number(document.getElementById('record-progress').value),
        }));
        assert.deepEqual({ ...after, value: undefined }, { clip: false, record: false, progress: true, cancel: true, value: undefined });
    }
    await p.close();
});

test('Save frame gives the canvas as frame.png, pixel for pixel', async () => {
    const { page: p } = await open(chromium.browser, page('?still=150,430,280'));
    const shown = await grab(p);
    await p.click('#save-frame');
    await p.waitForSelector('#frame-file');
    assert.equal(await p.$eval('#frame-file', (a) => a.download), 'frame.png');
    const saved = PNG.sync.read(await linkBytes(p, '#frame-file'));
    await p.close();
    assert.deepEqual([saved.width, saved.height], [800, 600]);
    assert.ok(Buffer.compare(saved.data, shown.data) === 0, `rms ${rms(saved, shown)}`);
});
