// Frames read back from the page as RGBA (top row first) and compared as
// the native tests compare them, and the bytes behind the page's links.
import { readFile } from 'node:fs/promises';
import { PNG } from 'pngjs';
import { afterPaint, pageSays, waitFor } from './waits.js';

// The canvas as { width, height, data: RGBA bytes, top row first }, once it
// holds the page's frame. A lost context's canvas reads as clear pixels, and
// a restored one shows no picture until its pair is built again: so the
// canvas is read once its context is not lost and, after a restore, once
// the page has built again and painted. A canvas with nothing on it (the
// page's frames are opaque) fails with what the page says.
export async function grab(page) {
    const whole = () => {
        const context = window.kitContext;
        const lost = document.getElementById('frame').getContext('webgl')?.isContextLost();
        return !lost && (!context || context.restores >= context.losses);
    };
    await waitFor(page, whole, { polling: 'raf' });
    const { restores, buildsAtRestore } = await page.evaluate(() => window.kitContext || { restores: 0 });
    if (restores > 0) {
        await waitFor(page, (n) => Number(document.documentElement.dataset.builds) > n, { polling: 'raf' }, buildsAtRestore);
        await afterPaint(page);
    }
    const image = fromDataUrl(await page.evaluate(() => document.getElementById('frame').toDataURL('image/png')));
    if (!image.data.some((byte, i) => i % 4 === 3 && byte > 0)) {
        throw new Error(`the canvas holds no frame; the page says ${JSON.stringify(await pageSays(page))}`);
    }
    return image;
}

// A canvas's PNG data URL, read in the page, as grab() returns it.
export function fromDataUrl(url) {
    return PNG.sync.read(Buffer.from(url.split(',')[1], 'base64'));
}

export async function loadPng(file) {
    return PNG.sync.read(await readFile(file));
}

// Root-mean-square difference per channel, 0 to 255, as the native tests compute it.
export function rms(a, b) {
    if (a.width !== b.width || a.height !== b.height) {
        return 255;
    }
    let sum = 0;
    for (let i = 0; i < a.data.length; ++i) {
        const d = a.data[i] - b.data[i];
        sum += d * d;
    }
    return Math.sqrt(sum / a.data.length);
}

export function pixel(image, x, y) {
    const i = (y * image.width + x) * 4;
    return Array.from(image.data.subarray(i, i + 4));
}

// How many pixels differ between two frames, and their centre.
export function changedPixels(frame, reference) {
    let count = 0;
    let sumX = 0;
    let sumY = 0;
    for (let k = 0; k < frame.data.length; k += 4) {
        if (
            frame.data[k] !== reference.data[k] ||
            frame.data[k + 1] !== reference.data[k + 1] ||
            frame.data[k + 2] !== reference.data[k + 2]
        ) {
            ++count;
            sumX += (k / 4) % frame.width;
            sumY += Math.floor(k / 4 / frame.width);
        }
    }
    return { count, x: count ? sumX / count : NaN, y: count ? sumY / count : NaN };
}

// The bytes behind a link the page made (a clip, a saved frame), read in the
// page from its blob URL.
export async function linkBytes(page, selector) {
    const base64 = await page.$eval(selector, async (link) => {
        const data = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
        let binary = '';
        for (let i = 0; i < data.length; i += 0x8000) {
            binary += String.fromCharCode(...data.subarray(i, i + 0x8000));
        }
        return btoa(binary);
    });
    return Buffer.from(base64, 'base64');
}
