// Pictures: whatever the browser can decode, made into something that WebGL
// takes whole, to be stretched over 800 x 600 as the program does.
//
// - A picture within the texture limit is used as decoded, so the page
//   samples exactly the texels the program would.
// - One wider or taller than the limit (texImage2D would refuse it and leave
//   the canvas black) is first reduced to 800 x 600 by the browser's own
//   resampling (createImageBitmap with a size).
// - An SVG is drawn at 800 x 600, whether or not it states a size of its own
//   (one with only a viewBox has none).
// - What the browser cannot decode, or decodes only in part (a file cut
//   short), is an error that names the file.

import { screenH as frameH, screenW as frameW } from '../program/program.js';

function decodeImage(url, name) {
    return new Promise((resolve, reject) => {
        const image = new Image();
        image.onload = () => resolve(image);
        image.onerror = () => reject(new Error(`${name}: this browser cannot decode it as a picture`));
        image.src = url;
    });
}

function canvasOf(width, height) {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    return canvas;
}

// Resolves to { source, note }: source for renderer.setPicture, note a few
// words on what was done to it (empty when nothing was).
export async function preparePicture(blob, name, maxTextureSize) {
    const url = URL.createObjectURL(blob);
    try {
        const image = await decodeImage(url, name);
        const svg = blob.type === 'image/svg+xml' || /\.svgz?$/i.test(name);
        if (svg || image.naturalWidth === 0 || image.naturalHeight === 0) {
            const canvas = canvasOf(frameW, frameH);
            canvas.getContext('2d').drawImage(image, 0, 0, frameW, frameH);
            return { source: canvas, note: `drawn at ${frameW}×${frameH}` };
        }
        // An image element shows what part of a cut or damaged file it
        // could read (the rest black) and still says it loaded; a bitmap
        // made from the file is refused unless all of it decodes.
        try {
            (await createImageBitmap(blob, { resizeWidth: 1, resizeHeight: 1 })).close();
        } catch {
            throw new Error(`${name}: the file is cut short or damaged, and does not decode whole`);
        }
        const { naturalWidth: w, naturalHeight: h } = image;
        if (w <= maxTextureSize && h <= maxTextureSize) {
            return { source: image, note: '' };
        }
        let bitmap;
        try {
            bitmap = await createImageBitmap(image, { resizeWidth: frameW, resizeHeight: frameH, resizeQuality: 'high' });
        } catch {
            throw new Error(`${name}: ${w}×${h} is too large for this browser to reduce`);
        }
        const canvas = canvasOf(frameW, frameH);
        canvas.getContext('2d').drawImage(bitmap, 0, 0);
        bitmap.close();
        return { source: canvas, note: `${w}×${h}, above the ${maxTextureSize}-pixel texture limit: reduced to ${frameW}×${frameH} first` };
    } finally {
        URL.revokeObjectURL(url);
    }
}
