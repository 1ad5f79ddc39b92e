// A clip of one ripple at the pointer, recorded from the page's pair
// (files/record.js encodes it). While recording the paint loop stands
// still: the clip draws its own frames.

import { screenH, screenW } from '../program/program.js';
import { endDrag } from '../processes/drag.js';
import { recordRipple } from '../files/record.js';
import { apply, build, frameDue } from './state.js';

// options: { format, codec, onProgress, signal } (files/record.js's
// recordRipple). Resolves to { clip, seconds, format, frames, width,
// height }, or null when there is nothing to record.
export async function recordClip(page, options) {
    const { record: s, renderer } = page;
    if (s.recording || !s.pair || !s.picture) {
        return null;
    }
    if (s.lost || renderer.lost) {
        throw new Error('the WebGL context is lost, so there is no frame to record; record again once the frame is back');
    }
    if (s.drag.phase !== 'idle') {
        // A clip of the text, not of a stand-in.
        apply(page, 'drag', endDrag(s.drag, renderer));
        build(page, '');
    }
    s.recording = true;
    const start = page.now();
    const at = s.pointer.seen ? { x: s.pointer.x, y: s.pointer.y } : { x: screenW / 2, y: screenH / 2 };
    try {
        const draw = (frameState) => {
            // A frame drawn on a lost context is black: no clip rather than a wrong one.
            if (renderer.lost) {
                throw new Error('the WebGL context was lost while recording; record again once the frame is back');
            }
            renderer.drawFrame(s.pair, frameState);
        };
        const made = await recordRipple({ ...options, canvas: page.view.canvas, draw, pointer: at });
        const seconds = (page.now() - start) / 1000;
        page.report.recordSeconds(seconds);
        return { clip: made.blob, seconds, format: options.format, frames: made.frames, width: made.width, height: made.height };
    } finally {
        s.recording = false;
        frameDue(page);
    }
}
