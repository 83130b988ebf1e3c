// A first visit on a phone in portrait reaches the consent page, with its picture loaded
// from the site and its text drawn.
import { newPage, waitForGame, waitForElement, screenshot, phonePortrait, sleep } from './browser.mjs';

export async function run({ browser, url, shots, pages }) {
  const { page, log } = await newPage(browser, phonePortrait, pages);
  await page.goto(url);
  await waitForGame(page);
  await waitForElement(page, '/Canvas/ConsentUntick/TickBox', 60000);
  await sleep(1000);
  await screenshot(page, shots, 'consent');
  if (!log.some((l) => /window: \d+x\d+ on emscripten/.test(l))) throw new Error('the game never opened its canvas');
}
