// Whether bytes are a PNG that the program's image loader (libpng, through
// Allegro) can decode: the signature, every chunk whole with its CRC, a
// header it accepts, a palette where the colour type needs one, and image
// data that inflates (its Adler-32 checked) to exactly the rows the header
// promises. It decodes nothing beyond that, so what passes here can still
// look wrong, but what fails here the program refuses at start-up.
import { inflateSync } from 'node:zlib';

const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
// libpng's own limits: a side of at most 1,000,000 pixels (PNG_USER_WIDTH_MAX)
// and a chunk of at most 2^31 - 1 bytes.
const maxSide = 1000000;
const maxChunk = 0x7fffffff;
// The bit depths each colour type allows, and its samples a pixel.
const colourTypes = new Map([
    [0, { depths: [1, 2, 4, 8, 16], samples: 1 }],
    [2, { depths: [8, 16], samples: 3 }],
    [3, { depths: [1, 2, 4, 8], samples: 1 }],
    [4, { depths: [8, 16], samples: 2 }],
    [6, { depths: [8, 16], samples: 4 }],
]);

const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) {
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    }
    return c >>> 0;
});

function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) {
        c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    }
    return (c ^ 0xffffffff) >>> 0;
}

// The chunks, as { type, data }, or a string saying what is wrong.
function chunksOf(bytes) {
    const chunks = [];
    for (let at = signature.length; at < bytes.length;) {
        if (at + 12 > bytes.length) {
            return `the file ends inside a chunk at byte ${at}`;
        }
        const length = bytes.readUInt32BE(at);
        const type = bytes.toString('latin1', at + 4, at + 8);
        if (!/^[A-Za-z]{4}$/.test(type)) {
            return `a chunk at byte ${at} has no valid type`;
        }
        if (length > maxChunk || at + 12 + length > bytes.length) {
            return `the ${type} chunk at byte ${at} runs past the end of the file`;
        }
        if (crc32(bytes.subarray(at + 4, at + 8 + length)) !== bytes.readUInt32BE(at + 8 + length)) {
            return `the ${type} chunk at byte ${at} fails its CRC`;
        }
        chunks.push({ type, data: bytes.subarray(at + 8, at + 8 + length) });
        at += 12 + length;
        if (type === 'IEND') {
            return chunks;
        }
    }
    return 'the file has no IEND chunk';
}

// Why the IHDR chunk is not one libpng takes, or null; `header` gets its fields.
function headerProblem(chunk, header) {
    if (!chunk || chunk.type !== 'IHDR' || chunk.data.length !== 13) {
        return 'the file does not start with an IHDR chunk';
    }
    const d = chunk.data;
    Object.assign(header, { width: d.readUInt32BE(0), height: d.readUInt32BE(4), depth: d[8], colour: d[9], interlace: d[12] });
    const type = colourTypes.get(header.colour);
    if (header.width < 1 || header.height < 1 || header.width > maxSide || header.height > maxSide) {
        return `its size, ${header.width} × ${header.height}, is outside 1 to ${maxSide} pixels a side`;
    }
    if (!type || !type.depths.includes(header.depth)) {
        return `colour type ${header.colour} at ${header.depth} bits is not a PNG format`;
    }
    if (d[10] !== 0 || d[11] !== 0 || header.interlace > 1) {
        return 'its compression, filter or interlace method is not a PNG one';
    }
    header.samples = type.samples;
    return null;
}

// The bytes of the filtered image: a filter byte and the packed samples for
// each row of each pass (seven passes of Adam7 where interlaced).
function imageBytes({ width, height, depth, samples, interlace }) {
    const passes =
        interlace === 1
            ? [
                  [0, 0, 8, 8],
                  [4, 0, 8, 8],
                  [0, 4, 4, 8],
                  [2, 0, 4, 4],
                  [0, 2, 2, 4],
                  [1, 0, 2, 2],
                  [0, 1, 1, 2],
              ]
            : [[0, 0, 1, 1]];
    let total = 0;
    for (const [x0, y0, dx, dy] of passes) {
        const w = Math.ceil((width - x0) / dx);
        const h = Math.ceil((height - y0) / dy);
        if (w > 0 && h > 0) {
            total += h * (1 + Math.ceil((w * samples * depth) / 8));
        }
    }
    return total;
}

// Why `bytes` is not a PNG the program can load, or null.
export function pngProblem(bytes) {
    if (bytes.length < signature.length || !bytes.subarray(0, signature.length).equals(signature)) {
        return 'it is not a PNG file (no PNG signature)';
    }
    const chunks = chunksOf(bytes);
    if (typeof chunks === 'string') {
        return chunks;
    }
    const header = {};
    const problem = headerProblem(chunks[0], header);
    if (problem) {
        return problem;
    }
    if (header.colour === 3 && !chunks.some((c) => c.type === 'PLTE')) {
        return 'it is a palette image without a PLTE chunk';
    }
    const data = chunks.filter((c) => c.type === 'IDAT').map((c) => c.data);
    if (data.length === 0) {
        return 'it has no IDAT chunk';
    }
    const expected = imageBytes(header);
    let inflated;
    try {
        inflated = inflateSync(Buffer.concat(data), { maxOutputLength: expected + 1 });
    } catch (error) {
        return `its image data does not inflate (${error.code === 'ERR_BUFFER_TOO_LARGE' ? 'more rows than its header' : error.message})`;
    }
    return inflated.length === expected ? null : `its image data holds ${inflated.length} bytes where its header needs ${expected}`;
}
