// A clip to keep: one whole ripple at the pointer, rendered tick by tick
// from the ripple's own step, not in real time, as an MP4 (H.264), a WebM
// (VP9, or VP8 where the browser has no VP9 encoder) or an animated GIF,
// however long each frame takes to draw and encode.
//
// The frames are those the program shows after ticks 1 to 123 of a click:
// 122 with the ripple and the one that switches it off, played by a
// timeline of the clip's own, the same replay that the page's timeline
// runs. Each is drawn on the canvas, then:
// - a video takes every one, with its own timestamp (tick / 60 s): 123
//   frames at exactly 60 a second, encoded through WebCodecs and written
//   by mediabunny;
// - a GIF takes every second tick, at half the size (see gifScale), each
//   frame with its own 256-colour palette (gifenc), and delays in the GIF's
//   hundredths of a second rounded from the frames' own times, so that the
//   whole lasts the ripple's 2.05 s; it loops. The frames are encoded in a
//   worker (gif-worker.js), so that the page paints on meanwhile.
// The libraries are one bundle (web/vendor/recording.js), loaded when the
// first clip is recorded.

import { frameStateOf, lastTick, tickSeconds } from '../program/program.js';
import { createTimeline } from '../program/timeline.js';

export const clipFormats = ['mp4', 'webm', 'gif'];
export const clipFileName = (format) => `ripple.${format}`;

const rateHz = Math.round(1 / tickSeconds);
const bitrate = 8e6;
// WebCodecs' names of the codecs tried for each video format, in order, and
// mediabunny's.
const videoCodecs = {
    mp4: [{ webCodecs: 'avc1.42001f', codec: 'avc', name: 'H.264' }],
    webm: [
        { webCodecs: 'vp09.00.10.08', codec: 'vp9', name: 'VP9' },
        { webCodecs: 'vp8', codec: 'vp8', name: 'VP8' },
    ],
};

// A GIF of every second tick at half the size: at 800x600 a GIF of the
// ripple is about three times the bytes (docs/page.md gives both sizes).
export const gifScale = 0.5;
export const gifTicksAFrame = 2;

// What this browser can make at width x height: for each format,
// { codec, name } or { reason } it cannot.
export async function clipSupport(width, height) {
    const support = { gif: { codec: 'gif', name: 'GIF' } };
    const webCodecs = typeof VideoEncoder === 'function' && typeof VideoFrame === 'function';
    for (const [format, tried] of Object.entries(videoCodecs)) {
        support[format] = { reason: 'this browser has no video encoder (WebCodecs)' };
        if (!webCodecs) {
            continue;
        }
        support[format] = { reason: `this browser cannot encode ${tried.map((c) => c.name).join(' or ')}` };
        for (const candidate of tried) {
            const config = { codec: candidate.webCodecs, width, height, bitrate, framerate: rateHz };
            const { supported } = await VideoEncoder.isConfigSupported(config).catch(() => ({ supported: false }));
            if (supported) {
                support[format] = { codec: candidate.codec, name: candidate.name };
                break;
            }
        }
    }
    return support;
}

// The end of tick k's frame, in hundredths of a second from the clip's start.
const centiseconds = (k) => Math.round((k * 100) / rateHz);

// The delays of the GIF's frames, in hundredths of a second: each shows
// gifTicksAFrame ticks (the last one what is left), and each delay is the
// difference of the rounded ends, so that they add up to the ripple's
// length. Every one is at least 2, below which browsers slow a frame to 10.
export function gifDelays() {
    const delays = [];
    for (let first = 1; first <= lastTick; first += gifTicksAFrame) {
        const last = Math.min(first + gifTicksAFrame - 1, lastTick);
        delays.push(centiseconds(last) - centiseconds(first - 1));
    }
    return delays;
}

export class Cancelled extends Error {
    constructor() {
        super('recording cancelled');
    }
}

// The frames of a ripple, one a tick: draw(frameState) puts one on the
// canvas, or throws to give the clip up; take(k) then takes it (awaited).
async function eachTick(draw, pointer, take, signal) {
    const timeline = createTimeline();
    timeline.click();
    for (let k = 1; k <= lastTick; ++k) {
        timeline.advance(1);
        draw(frameStateOf(timeline.ripple, pointer));
        await take(k);
        if (signal && signal.aborted) {
            throw new Cancelled();
        }
    }
}

async function recordVideo(lib, { canvas, draw, pointer, format, codec, onProgress, signal }) {
    const output = new lib.Output({
        format: format === 'mp4' ? new lib.Mp4OutputFormat({ fastStart: 'in-memory' }) : new lib.WebMOutputFormat(),
        target: new lib.BufferTarget(),
    });
    const source = new lib.CanvasSource(canvas, { codec, bitrate, keyFrameInterval: 1, latencyMode: 'quality' });
    output.addVideoTrack(source, { frameRate: rateHz });
    await output.start();
    try {
        await eachTick(
            draw,
            pointer,
            async (k) => {
                await source.add((k - 1) / rateHz, 1 / rateHz);
                onProgress(k);
            },
            signal,
        );
    } catch (error) {
        await output.cancel(); // what was encoded is dropped: no clip rather than a wrong one
        throw error;
    }
    await output.finalize();
    const blob = new Blob([output.target.buffer], { type: await output.getMimeType() });
    return { blob, frames: lastTick, width: canvas.width, height: canvas.height };
}

// The GIF's encoder, a worker of its own (gif-worker.js): frames go in as
// they are drawn, and the page paints on while they are encoded.
function gifWorker() {
    const worker = new Worker(new URL('./gif-worker.js', import.meta.url), { type: 'module' });
    let failed = null;
    let finished = null;
    const done = new Promise((resolve, reject) => (finished = { resolve, reject }));
    worker.onmessage = ({ data }) => {
        if (data.error) {
            failed = new Error(`the GIF encoder failed: ${data.error}`);
            finished.reject(failed);
        } else if (data.bytes) {
            finished.resolve(data.bytes);
        }
    };
    worker.onerror = (event) => {
        failed = new Error(`the GIF encoder could not run (${event.message || 'a worker error'})`);
        finished.reject(failed);
    };
    return {
        write(pixels, width, height, delay, frame) {
            if (failed) {
                throw failed;
            }
            worker.postMessage({ pixels: pixels.buffer, width, height, delay, frame }, [pixels.buffer]);
        },
        async finish() {
            worker.postMessage({ finish: true });
            try {
                return await done;
            } finally {
                worker.terminate();
            }
        },
        stop: () => worker.terminate(),
    };
}

async function recordGif({ canvas, draw, pointer, onProgress, signal }) {
    const width = Math.round(canvas.width * gifScale);
    const height = Math.round(canvas.height * gifScale);
    const small = new OffscreenCanvas(width, height);
    const g = small.getContext('2d', { willReadFrequently: true });
    g.imageSmoothingQuality = 'high';
    const encoder = gifWorker();
    const delays = gifDelays();
    try {
        await eachTick(
            draw,
            pointer,
            async (k) => {
                if ((k - 1) % gifTicksAFrame === 0) {
                    g.drawImage(canvas, 0, 0, width, height);
                    const { data } = g.getImageData(0, 0, width, height);
                    const frame = (k - 1) / gifTicksAFrame;
                    encoder.write(data, width, height, delays[frame] * 10, frame);
                }
                onProgress(k);
                await new Promise((resolve) => setTimeout(resolve, 0)); // let the page paint its progress
            },
            signal,
        );
    } catch (error) {
        encoder.stop();
        throw error;
    }
    const bytes = await encoder.finish();
    return { blob: new Blob([bytes], { type: 'image/gif' }), frames: delays.length, width, height };
}

// Records a clip. canvas: the page's; draw(frameState) puts a frame state's
// frame on it (program.js), or throws to give the clip up; pointer { x, y };
// format one of clipFormats and codec what clipSupport found for it;
// onProgress(k) after each tick; signal an AbortSignal that cancels it
// (rejecting with Cancelled). Resolves to { blob, frames, width, height }.
export async function recordRipple({ canvas, draw, pointer, format, codec, onProgress = () => {}, signal = null }) {
    const job = { canvas, draw, pointer, format, codec, onProgress, signal };
    if (format === 'gif') {
        return recordGif(job);
    }
    return recordVideo(await import('../vendor/recording.js'), job);
}
