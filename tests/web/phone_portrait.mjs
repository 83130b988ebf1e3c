// A phone in portrait, touch only: consent by taps, the menu, PLAY, the loading screen, car
// parking level 1 driven with two fingers (a steer arrow and GAS held together, then GAS)
// until LEVEL COMPLETE; the page reloaded right after the panel shows (no consent page again)
// has level 2 of car parking open, and level 1 played again has the won run as its ghost:
// the kept runs are in the browser's storage too. Paused, REPLAY plays that run back (taps
// step the speed) and its BACK button, tapped, brings the level back.
import { newPage, waitForGame, waitForElement, waitFor, screenshot, sleep, phonePortrait, ghost, expectClearOfFullscreen } from './browser.mjs';
import { Touch, acceptConsent, openLevel, openLevelList, modes, levelOpen, waitForComplete, levelButton, levelHud } from './flow.mjs';

export async function run({ browser, url, shots, pages }) {
  const { page, log } = await newPage(browser, phonePortrait, pages);
  await page.goto(url);
  // The loading screen shows while the game downloads.
  await page.waitForSelector('#loading', { visible: true });
  await screenshot(page, shots, 'loading');
  await waitForGame(page);
  const touch = new Touch(page);
  await acceptConsent(page, touch, shots);
  await openLevel(page, touch, modes.carParking, 1, shots);
  const gas = await waitForElement(page, '/Canvas/Controls/Gas', 60000);
  const steer = await waitForElement(page, '/Canvas/Controls/SteerRight', 10000);
  await sleep(4000);  // the countdown
  await screenshot(page, shots, 'level');
  await expectClearOfFullscreen(page, levelHud);
  // Two fingers at once: GAS and the right arrow, then the arrow let go.
  await touch.press(1, { x: gas.cx, y: gas.cy });
  await touch.press(2, { x: steer.cx, y: steer.cy });
  await sleep(300);
  await touch.release(2);
  await waitForComplete(page, 90000);
  await touch.release(1);
  await sleep(600);
  await screenshot(page, shots, 'complete');
  // The level's end is on the store by the time its panel shows: a tab closed a moment later
  // (here: reloaded, without leaving the level) comes back with level 2 open.
  await sleep(1500);
  await page.reload();
  await waitForGame(page);
  await openLevelList(page, touch, modes.carParking, null);
  await screenshot(page, shots, 'after_reload');
  if (!(await levelOpen(page, modes.carParking, 2))) throw new Error('level 2 is not open after the reload');
  await touch.tapElement(levelButton(modes.carParking, 1));
  await waitForElement(page, '/Canvas/Controls/Gas', 90000);
  const seen = await ghost(page);
  if (seen !== 'best') throw new Error(`level 1 after the reload has ghost '${seen}', not the best run`);
  await sleep(4500);  // the countdown, then the ghost drives off ahead
  await screenshot(page, shots, 'ghost_after_reload');
  const logged = (text) => () => log.some((line) => line.includes(text));
  await touch.tapElement('/Canvas/Pause');
  await touch.tapElement('/Canvas/PausePannel/Window/Replay', 10000);
  await waitFor('the replay to start', logged('replay: watching the last run of G160_Parking level 1'), 10000);
  await sleep(1500);
  await screenshot(page, shots, 'replay');
  await touch.tap({ x: 200, y: 400 });
  await sleep(300);
  await touch.tap({ x: 200, y: 400 });
  await waitFor('4x', logged('replay: 4x'), 5000);
  await touch.tap({ x: 200, y: 400 });
  await waitFor('1x', logged('replay: 1x'), 5000);
  // No Escape on a phone: the replay panel's BACK ends the watching.
  await touch.tap(await replayBack(page));
  await waitFor('the replay stopped by BACK', logged('replay: stopped early'), 10000);
  await waitFor('the level back after the replay', logged('replay: back to G160_Parking'), 30000);
}

// The replay panel's BACK button, in page pixels: on a tall screen its centre is 300 reference
// units under the middle and 538 across a centred 720 wide column (engine/render/replay_panel.cpp),
// at the canvas's scale min(W/720, H/1280).
async function replayBack(page) {
  const c = await page.evaluate(() => {
    const el = document.querySelector('#canvas');
    return { w: el.width, h: el.height, cw: el.getBoundingClientRect().width };
  });
  const s = Math.min(c.w / 720, c.h / 1280);
  const toPage = c.cw / c.w;
  return { x: ((c.w / s - 720) / 2 + 538) * s * toPage, y: (c.h / 2 + 300 * s) * toPage };
}
