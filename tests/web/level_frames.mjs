// Frame times of a late level on a phone: the progress store is replaced by one with every
// car-parking level open (made by the desktop build), the page reloaded, car parking's level
// 50 started by taps and driven with GAS held while 300 frames are timed.
import { waitForGame, waitForElement, waitForScene, sleep } from './browser.mjs';
import { Touch, acceptConsent, openLevelList, modes } from './flow.mjs';

const storeFile = '/persist/data/haulpark/progress.db';

async function replaceStore(page, bytes) {
  await page.evaluate((b64, file) => new Promise((done) => {
    // The old journal would be replayed over the new file.
    for (const ext of ['-wal', '-shm', '-journal']) { try { FS.unlink(file + ext); } catch (e) { /* none */ } }
    FS.writeFile(file, Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)));
    FS.syncfs(false, () => done());
  }), bytes.toString('base64'), storeFile);
}

async function frameTimes(page, count) {
  return page.evaluate((n) => new Promise((done) => {
    const times = [];
    let last = performance.now();
    const tick = (now) => {
      times.push(now - last);
      last = now;
      if (times.length < n) requestAnimationFrame(tick); else done(times);
    };
    requestAnimationFrame(tick);
  }), count);
}

// Returns the median and worst frame in milliseconds.
export async function levelFiftyFrames(page, storeBytes) {
  const touch = new Touch(page);
  await acceptConsent(page, touch, null);
  await waitForScene(page, 'M160_Menu', 90000);
  await sleep(1000);
  await replaceStore(page, storeBytes);
  await page.reload();
  await waitForGame(page);
  await openLevelList(page, touch, modes.carParking, null);
  for (let i = 0; i < 4; ++i) {
    await touch.tapElement(`/Canvas/${modes.carParking.list}/Next`);
    await sleep(700);
  }
  await touch.tapElement(`/Canvas/${modes.carParking.list}/Content/Page 5/Level 50/Button`, 10000);
  await waitForScene(page, modes.carParking.scene, 90000);
  const gas = await waitForElement(page, '/Canvas/Controls/Gas', 60000);
  await sleep(5000);  // the countdown
  await touch.press(1, { x: gas.cx, y: gas.cy });
  const t = (await frameTimes(page, 300)).sort((a, b) => a - b);
  await touch.release(1);
  return { median: t[t.length >> 1], worst: t[t.length - 1] };
}

