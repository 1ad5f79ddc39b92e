// A WebM file from encoded VP8 frames: the smallest Matroska a player and
// ffprobe accept. EBML header, one segment with its info and one video
// track, then one cluster a frame, each holding one SimpleBlock.
//
// Times are in microseconds (TimecodeScale 1000 ns), so a 60 Hz frame lasts
// 16666.67 and each frame carries its own rounded start; the track's
// DefaultDuration gives the exact rate. Every size is written in eight
// bytes, which every reader accepts and keeps the writer simple.

function sizeBytes(n) {
    const out = new Uint8Array(8);
    out[0] = 0x01;
    let v = n;
    for (let i = 7; i >= 1; --i) {
        out[i] = v % 256;
        v = Math.floor(v / 256);
    }
    return out;
}

function idBytes(id) {
    const bytes = [];
    for (let v = id; v > 0; v = Math.floor(v / 256)) {
        bytes.unshift(v % 256);
    }
    return Uint8Array.from(bytes);
}

function uint(n) {
    const bytes = [];
    let v = n;
    do {
        bytes.unshift(v % 256);
        v = Math.floor(v / 256);
    } while (v > 0);
    return Uint8Array.from(bytes);
}

function float64(x) {
    const out = new Uint8Array(8);
    new DataView(out.buffer).setFloat64(0, x);
    return out;
}

const text = (s) => new TextEncoder().encode(s);

function concat(parts) {
    const length = parts.reduce((sum, p) => sum + p.length, 0);
    const out = new Uint8Array(length);
    let at = 0;
    for (const p of parts) {
        out.set(p, at);
        at += p.length;
    }
    return out;
}

function element(id, ...children) {
    const body = concat(children);
    return concat([idBytes(id), sizeBytes(body.length), body]);
}

// frames: [{ data: Uint8Array, timestampUs, key }]. Returns a Blob.
export function webmOf(frames, { width, height, frameRateHz }) {
    const durationUs = (frames.length * 1e6) / frameRateHz;
    const header = element(
        0x1a45dfa3,
        element(0x4286, uint(1)), // EBMLVersion
        element(0x42f7, uint(1)), // EBMLReadVersion
        element(0x42f2, uint(4)), // EBMLMaxIDLength
        element(0x42f3, uint(8)), // EBMLMaxSizeLength
        element(0x4282, text('webm')), // DocType
        element(0x4287, uint(2)), // DocTypeVersion
        element(0x4285, uint(2)), // DocTypeReadVersion
    );
    const info = element(
        0x1549a966,
        element(0x2ad7b1, uint(1000)), // TimecodeScale: microseconds
        element(0x4489, float64(durationUs)), // Duration
        element(0x4d80, text('shaderdemo page')), // MuxingApp
        element(0x5741, text('shaderdemo page')), // WritingApp
    );
    const tracks = element(
        0x1654ae6b,
        element(
            0xae, // TrackEntry
            element(0xd7, uint(1)), // TrackNumber
            element(0x73c5, uint(1)), // TrackUID
            element(0x83, uint(1)), // TrackType: video
            element(0x9c, uint(0)), // FlagLacing
            element(0x86, text('V_VP8')), // CodecID
            element(0x23e383, uint(Math.round(1e9 / frameRateHz))), // DefaultDuration, ns
            element(0xe0, element(0xb0, uint(width)), element(0xba, uint(height))), // Video
        ),
    );
    const clusters = frames.map((frame) => {
        // Track 1, time 0 relative to the cluster, keyframe flag.
        const block = concat([Uint8Array.of(0x81, 0, 0, frame.key ? 0x80 : 0), frame.data]);
        return element(0x1f43b675, element(0xe7, uint(Math.round(frame.timestampUs))), element(0xa3, block));
    });
    const segment = element(0x18538067, info, tracks, ...clusters);
    return new Blob([header, segment], { type: 'video/webm' });
}
