// What the page's clips take from mediabunny (the MP4 and WebM writer over
// WebCodecs) and gifenc (the GIF encoder), bundled into
// web/vendor/recording.js by scripts/bundle-vendor.mjs.
export { Output, Mp4OutputFormat, WebMOutputFormat, BufferTarget, CanvasSource } from 'mediabunny';
export { GIFEncoder, quantize, applyPalette } from 'gifenc';
