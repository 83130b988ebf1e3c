// A phone in landscape, touch only: consent by taps, the menu, bike parking's level 1 ridden
// to its bay with GAS held until LEVEL COMPLETE.
import { newPage, waitForGame, waitForElement, screenshot, sleep, phoneLandscape, expectClearOfFullscreen } from './browser.mjs';
import { Touch, acceptConsent, openLevel, modes, waitForComplete, levelHud } from './flow.mjs';

export async function run({ browser, url, shots, pages }) {
  const { page } = await newPage(browser, phoneLandscape, pages);
  await page.goto(url);
  await waitForGame(page);
  const touch = new Touch(page);
  await acceptConsent(page, touch, shots);
  await openLevel(page, touch, modes.bikeParking, 1, shots);
  const gas = await waitForElement(page, '/Canvas/Controls/Gas', 60000);
  await sleep(4000);  // the countdown
  await screenshot(page, shots, 'level');
  await expectClearOfFullscreen(page, levelHud);
  await touch.press(1, { x: gas.cx, y: gas.cy });
  await sleep(1500);
  await screenshot(page, shots, 'riding');
  await waitForComplete(page, 90000);
  await touch.release(1);
  await sleep(600);
  await screenshot(page, shots, 'complete');
}
