// The browser kit, shared by the page's tests (tests/web/) and the scripts
// that capture the page, one concern a module:
//   server.js    a static server on 127.0.0.1 for the repository
//   chromium.js  Debian's Chromium driven by puppeteer-core, the page opened
//   waits.js     waits on what the page reports, each with its guard
//   frames.js    frames read back as RGBA, compared, and links' bytes
//   typing.js    the editors, the knobs and points on the picture
export * from './server.js';
export * from './chromium.js';
export * from './waits.js';
export * from './frames.js';
export * from './typing.js';
