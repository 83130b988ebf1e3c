// The keyboard alone, as on a laptop: arrows move the focus, Enter presses, Escape goes back.
// Consent, the main menu, car parking's level 1, pause and resume with Escape, home from the
// pause panel, and Escape back to the main menu.
import { newPage, waitForGame, waitForElement, waitForScene, waitFor, element, screenshot, sleep } from './browser.mjs';
import { modes, levelButton } from './flow.mjs';

const laptop = { width: 1280, height: 720, deviceScaleFactor: 1 };

export async function run({ browser, url, shots, pages }) {
  const { page } = await newPage(browser, laptop, pages);
  await page.goto(url);
  await waitForGame(page);
  await page.focus('#canvas');
  const key = async (name, settle = 400) => {
    await page.keyboard.press(name);
    await sleep(settle);
  };
  // Consent: focus the box and tick it; on the ticked page down to NO THANKS, right to OK.
  await waitForElement(page, '/Canvas/ConsentUntick/TickBox', 90000);
  await sleep(500);
  await key('ArrowDown');
  await key('Enter');
  await waitForElement(page, '/Canvas/ConsentTick/Ok', 10000);
  await key('ArrowDown');
  await key('ArrowRight');
  await screenshot(page, shots, 'consent');
  await key('Enter');
  // The main menu's focus starts on PLAY; the mode screen's on car transport, car parking below.
  await waitForScene(page, 'M160_Menu', 90000);
  await waitForElement(page, '/Canvas/MainPanel/Play', 30000);
  await sleep(800);
  await key('Enter');
  await waitForScene(page, 'G160_Selection', 90000);
  await waitForElement(page, modes.carParking.button, 30000);
  await sleep(800);
  await key('ArrowDown');
  await screenshot(page, shots, 'modes');
  await key('Enter');
  await waitForElement(page, levelButton(modes.carParking, 1), 30000);
  await sleep(500);
  await key('Enter');
  await waitForScene(page, modes.carParking.scene, 90000);
  await waitForElement(page, '/Canvas/Controls/Gas', 60000);
  await sleep(1500);
  await screenshot(page, shots, 'level');
  // Escape pauses and resumes; paused again, down twice to HOME.
  const paused = () => element(page, '/Canvas/PausePannel');
  await key('Escape', 800);
  await waitFor('the pause panel', paused, 10000);
  await screenshot(page, shots, 'paused');
  await key('Escape', 800);
  await waitFor('the pause panel to close', async () => !(await paused()), 10000);
  await key('Escape', 800);
  await waitFor('the pause panel again', paused, 10000);
  await key('ArrowDown');
  await key('ArrowDown');
  await key('Enter');
  await waitForScene(page, 'G160_Selection', 90000);
  await sleep(800);
  await key('Escape');
  await waitForScene(page, 'M160_Menu', 90000);
  await sleep(800);
  await screenshot(page, shots, 'menu_again');
}
