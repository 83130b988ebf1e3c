// The menus as a player passes them, by touch: consent, the main menu, a mode, a level.
import { Touch, element, expectClearOfFullscreen, waitFor, waitForElement, waitForScene, sleep, screenshot } from './browser.mjs';

export const modes = {
  carParking: { button: '/Canvas/ModePage/Mode3', list: 'CAR PARKING', scene: 'G160_Parking' },
  bikeParking: { button: '/Canvas/ModePage/Mode4', list: 'BIKE PARKING', scene: 'G160_BikeParking' },
};
// What a level shows over the road, the page's own buttons kept clear of it.
export const levelHud = ['LevelBadge', 'HitsLeft', 'Timer', 'Pause', 'Help', 'StartEffect',
  'Controls/SteerLeft', 'Controls/SteerRight', 'Controls/Gas'].map((n) => `/Canvas/${n}`);
export const levelButton = (mode, n) => `/Canvas/${mode.list}/Content/Page 1/Level ${n}/Button`;
export const levelLock = (mode, n) => `/Canvas/${mode.list}/Content/Page 1/Level ${n}/Lock`;

// A first visit: ticks the consent box and confirms it, then waits for the main menu.
export async function acceptConsent(page, touch, shots) {
  await waitForElement(page, '/Canvas/ConsentUntick/TickBox', 90000);
  await sleep(500);
  if (shots) await screenshot(page, shots, 'consent');
  await touch.tapElement('/Canvas/ConsentUntick/TickBox');
  await touch.tapElement('/Canvas/ConsentTick/Ok', 10000);
}

// From the main menu to the level list of `mode`, by taps; saves the menu and mode screens.
export async function openLevelList(page, touch, mode, shots) {
  await waitForScene(page, 'M160_Menu', 90000);
  await waitForElement(page, '/Canvas/MainPanel/Play', 30000);
  await sleep(800);
  if (shots) await screenshot(page, shots, 'menu');
  await touch.tapElement('/Canvas/MainPanel/Play');
  await waitForScene(page, 'G160_Selection', 90000);
  await waitForElement(page, mode.button, 30000);
  await sleep(800);
  if (shots) await screenshot(page, shots, 'modes');
  await expectClearOfFullscreen(page, [1, 2, 3, 4, 5, 6, 7].map((n) => `/Canvas/ModePage/Mode${n}`)
    .concat(['/Canvas/ModePage/Back']));
  await touch.tapElement(mode.button);
  await waitForElement(page, levelButton(mode, 1), 30000);
  await sleep(500);
  if (shots) await screenshot(page, shots, 'levels');
  await expectClearOfFullscreen(page, ['Previous', 'Next', 'Back'].map((b) => `/Canvas/${mode.list}/${b}`)
    .concat([1, 2, 3, 4, 5, 6, 7, 8, 9, 10].map((n) => levelButton(mode, n))));
}

export async function openLevel(page, touch, mode, n, shots) {
  await openLevelList(page, touch, mode, shots);
  await touch.tapElement(levelButton(mode, n));
  await waitForScene(page, mode.scene, 90000);
}

export async function levelOpen(page, mode, n) {
  return (await element(page, levelButton(mode, n))) && !(await element(page, levelLock(mode, n)));
}

export const completePanel = '/Canvas/CompletePannel';
export const waitForComplete = (page, timeout) =>
  waitFor('LEVEL COMPLETE', () => element(page, completePanel), timeout, 200);
export { Touch };
