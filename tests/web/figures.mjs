// The browser build's figures, min / median / max over three first visits, each with a fresh
// profile, on a phone in portrait: bytes transferred (as sent, gzip-compressed), time from
// navigation to the consent page's first frame, and the page's memory (the game's heap plus
// the page's JavaScript heap); with a store file that opens every car-parking level, the
// median and worst frame of level 50 driven on that phone.
//   node tests/web/figures.mjs SITE_FOLDER [STORE_FILE]
import fs from 'node:fs';
import { openSite, newPage, waitForGame, waitForElement, phonePortrait } from './browser.mjs';
import { levelFiftyFrames } from './level_frames.mjs';

const site = process.argv[2] || 'build/web/site';
const store = process.argv[3] ? fs.readFileSync(process.argv[3]) : null;
const runs = [];
for (let i = 0; i < 3; ++i) {
  const { browser, url, close } = await openSite(site);
  try {
    const { page } = await newPage(browser, phonePortrait);
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Performance.enable');
    let bytes = 0;
    cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
    const start = Date.now();
    await page.goto(url);
    await waitForGame(page, 120000);
    await waitForElement(page, '/Canvas/ConsentUntick/TickBox', 120000);
    const firstFrameMs = Date.now() - start;
    await new Promise((r) => setTimeout(r, 3000));
    const metrics = Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const wasmBytes = await page.evaluate(() => (typeof HEAP8 !== 'undefined' ? HEAP8.buffer.byteLength : 0));
    const run = { bytes, firstFrameMs, memory: wasmBytes + metrics.JSHeapTotalSize };
    if (store) {
      const f = await levelFiftyFrames(page, store);
      run.frameMedian = f.median;
      run.frameWorst = f.worst;
    }
    runs.push(run);
  } finally { await close(); }
}
const stat = (k, scale, unit) => {
  const v = runs.map((r) => r[k] / scale).sort((a, b) => a - b);
  return `${v[0].toFixed(2)} / ${v[1].toFixed(2)} / ${v[2].toFixed(2)} ${unit}`;
};
console.log('first visit, min / median / max of three:');
console.log(`  transferred (gzip):        ${stat('bytes', 1e6, 'MB')}`);
console.log(`  navigation to consent:     ${stat('firstFrameMs', 1000, 's')}`);
console.log(`  page memory (heap + JS):   ${stat('memory', 1048576, 'MiB')}`);
if (store) {
  console.log(`  car parking 50, median:    ${stat('frameMedian', 1, 'ms')}`);
  console.log(`  car parking 50, worst:     ${stat('frameWorst', 1, 'ms')}`);
}
