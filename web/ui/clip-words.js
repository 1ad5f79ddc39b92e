// What the page says of clips and saved frames: Record's state and
// progress, the formats this browser can make, the clip or frame made,
// offered as a download. Part of the view (view.js).

import { clipFileName, clipFormats } from '../files/record.js';
import { lastTick } from '../program/program.js';

export function clipWords({ document, $, say }) {
    return {
        // While a clip is made (busy): Record and the format off, Cancel and
        // the progress shown. Record waits until the formats are known
        // (ready).
        showRecording(busy, ready = true) {
            $('record').disabled = busy || !ready;
            $('record-format').disabled = busy;
            $('record-cancel').hidden = !busy;
            $('record-progress').hidden = !busy;
            $('record-progress').value = 0;
            if (busy) {
                say('record-status', 'recording…');
            }
        },

        showRecordProgress(k) {
            $('record-progress').value = k;
            say('record-status', `recording: tick ${k} of ${lastTick}`);
        },

        // Each format as this browser can make it (files/record.js's
        // clipSupport): its codec named, or off with the reason; the first
        // that it can make chosen.
        showClipFormats(support) {
            const select = $('record-format');
            const labels = { mp4: 'MP4', webm: 'WebM', gif: 'GIF' };
            for (const format of clipFormats) {
                const option = select.querySelector(`option[value="${format}"]`);
                const { codec, name, reason } = support[format];
                option.disabled = !codec;
                option.textContent = codec
                    ? format === 'gif'
                        ? labels[format]
                        : `${labels[format]} (${name})`
                    : `${labels[format]}: ${reason}`;
            }
            if (select.selectedOptions[0].disabled) {
                select.value = clipFormats.find((format) => support[format].codec);
            }
        },

        // A clip made (page/clip.js), offered as a download; returns its link.
        showClip(made, codecName) {
            const name = clipFileName(made.format);
            const link = document.createElement('a');
            link.href = URL.createObjectURL(made.clip);
            link.download = name;
            link.id = 'clip';
            link.textContent = `${name} (${(made.clip.size / 1e6).toFixed(1)} MB)`;
            const what =
                made.format === 'gif'
                    ? `${made.frames} frames (one every second tick), ${made.width}×${made.height}, looping`
                    : `${made.frames} frames at 60 a second, ${codecName}, ${made.width}×${made.height}`;
            $('record-status').replaceChildren(`${what}, recorded in ${made.seconds.toFixed(1)} s: `, link);
            return link;
        },

        // The frame on the canvas as frame.png; returns its link.
        showFrameFile(blob) {
            const link = document.createElement('a');
            link.href = URL.createObjectURL(blob);
            link.download = 'frame.png';
            link.id = 'frame-file';
            link.textContent = `frame.png (${Math.round(blob.size / 1e3)} kB)`;
            $('record-status').replaceChildren('The frame on the canvas, pixel for pixel: ', link);
            return link;
        },
    };
}
