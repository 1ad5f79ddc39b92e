// A clip to keep: one whole ripple at the pointer, rendered tick by tick
// from the ripple's own step, not in real time, into a WebM (VP8 through
// WebCodecs) with exactly one frame a tick at 60 frames a second, however
// long each frame takes to draw and encode.
//
// The frames are those the program shows after ticks 1 to 123 of a click:
// 122 with the ripple and the one that switches it off, played by a
// timeline of the clip's own, the same replay that the page's timeline runs.
// Each is drawn on the canvas, handed to the encoder with its own timestamp
// (tick / 60 s), and muxed by webm.js.

import { frameStateOf, lastTick, tickSeconds } from '../program/program.js';
import { createTimeline } from '../program/timeline.js';
import { webmOf } from './webm.js';

export const clipFileName = 'ripple.webm';

export function canRecord() {
    return typeof VideoEncoder === 'function' && typeof VideoFrame === 'function';
}

// draw(state) puts the frame of a frame state (program.js) on the canvas,
// or throws to give the clip up; pointer is { x, y }. onProgress(k) after
// each tick. Resolves to the clip as a Blob.
export async function recordRipple(canvas, draw, pointer, onProgress = () => {}) {
    const chunks = [];
    let failure = null;
    const encoder = new VideoEncoder({
        output: (chunk) => {
            const data = new Uint8Array(chunk.byteLength);
            chunk.copyTo(data);
            chunks.push({ data, timestampUs: chunk.timestamp, key: chunk.type === 'key' });
        },
        error: (error) => {
            failure = error;
        },
    });
    const rateHz = Math.round(1 / tickSeconds);
    encoder.configure({ codec: 'vp8', width: canvas.width, height: canvas.height, bitrate: 8e6, framerate: rateHz });

    const timeline = createTimeline();
    timeline.click();
    const frameUs = 1e6 / rateHz;
    for (let k = 1; k <= lastTick; ++k) {
        timeline.advance(1);
        try {
            draw(frameStateOf(timeline.ripple, pointer));
        } catch (error) {
            encoder.close(); // what was encoded is dropped: no clip rather than a wrong one
            throw error;
        }
        const frame = new VideoFrame(canvas, { timestamp: Math.round((k - 1) * frameUs), duration: Math.round(frameUs) });
        encoder.encode(frame, { keyFrame: k === 1 || k % 60 === 1 });
        frame.close();
        // Keep the encoder's queue short; a slow machine only takes longer.
        while (encoder.encodeQueueSize > 2) {
            await new Promise((resolve) => encoder.addEventListener('dequeue', resolve, { once: true }));
        }
        if (failure) {
            break;
        }
        onProgress(k);
        if (k % 8 === 0) {
            await new Promise((resolve) => setTimeout(resolve, 0)); // let the page paint its progress
        }
    }
    await encoder.flush().catch((error) => {
        failure ||= error;
    });
    encoder.close();
    if (failure) {
        throw new Error(`the encoder failed: ${failure.message || failure}`);
    }
    chunks.sort((a, b) => a.timestampUs - b.timestampUs);
    return webmOf(chunks, { width: canvas.width, height: canvas.height, frameRateHz: rateHz });
}
