import { launch, serve, open } from '../../testkit/browser.js';
const s = await serve(); const c = await launch();
const { page } = await open(c.browser, s.base + '/web/index.html?still=150,430,280');
const r = await page.evaluate(async () => {
  const knob = document.querySelector('#knobs input[data-name="wavelength"]');
  window.__log = [];
  for (let n = 0; n < 20; n++) {
    knob.value = String(30 + n); knob.dispatchEvent(new Event('input'));
    await new Promise(r => requestAnimationFrame(r));
  }
  return window.__log.slice(-10);
});
console.log(r.join('\n'));
await c.close(); s.close();
