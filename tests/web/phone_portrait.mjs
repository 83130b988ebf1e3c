// A phone in portrait, touch only: consent by taps, the menu, PLAY, the loading screen, car
// parking level 1 driven with two fingers (a steer arrow and GAS held together, then GAS)
// until LEVEL COMPLETE; the page reloaded right after the panel shows (no consent page again)
// has level 2 of car parking open.
import { newPage, waitForGame, waitForElement, screenshot, sleep, phonePortrait, expectClearOfFullscreen } from './browser.mjs';
import { Touch, acceptConsent, openLevel, openLevelList, modes, levelOpen, waitForComplete, levelHud } from './flow.mjs';

export async function run({ browser, url, shots, pages }) {
  const { page } = await newPage(browser, phonePortrait, pages);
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
}
