// What every browser test shares: the site served on a free port, Debian's Chromium started
// headless with a fresh profile (WebGL 2 on its software rasteriser), the page's console
// collected (an error there fails the test), and screenshots that must not be blank.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { startServer } from '../../web/serve.mjs';

export const phonePortrait = { width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };
export const phoneLandscape = { width: 915, height: 412, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true, isLandscape: true };

function chromiumPath() {
  for (const p of [process.env.HP_CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser'])
    if (p && fs.existsSync(p)) return p;
  throw new Error('no Chromium: install Debian\'s chromium package (scripts/web_deps.sh does)');
}

export async function openSite(site) {
  const server = await startServer(site, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'haulpark-chromium-'));
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--no-default-browser-check', `--user-data-dir=${profile}`,
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args,
    defaultViewport: null, protocolTimeout: 240000 });
  const close = async () => {
    await browser.close().catch(() => {});
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, url, close };
}

// A page that records its console; `problems` gathers errors and uncaught exceptions. Kept
// in `pages` (when given) so the runner reports them.
export async function newPage(browser, viewport, pages) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const log = [];
  const problems = [];
  page.on('console', (m) => {
    const line = `${m.type()}: ${m.text()}`;
    log.push(line);
    if (m.type() === 'error') problems.push(line);
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.stack || e.message}`));
  page.on('requestfailed', (r) => {
    // A navigation away (reload) cancels what was in flight; that is no fault.
    if (!/ERR_ABORTED/.test(r.failure()?.errorText || '')) problems.push(`request failed: ${r.url()} ${r.failure()?.errorText}`);
  });
  const made = { page, log, problems };
  if (pages) pages.push(made);
  return made;
}

export async function waitForGame(page, timeout = 120000) {
  await page.waitForFunction(() => document.body.dataset.ready === '1', { timeout, polling: 200 });
}

// Saves a screenshot of the canvas and fails on one colour (a blank or black frame).
export async function screenshot(page, dir, name) {
  fs.mkdirSync(dir, { recursive: true });
  const file = path.join(dir, `${name}.png`);
  await page.screenshot({ path: file });
  const png = fs.readFileSync(file).toString('base64');
  // The picture as taken, counted in the page (a WebGL canvas cannot be read back after it
  // was shown): colours seen in a 64x64 thumbnail, in steps of 8.
  const colours = await page.evaluate(async (data) => {
    const img = new Image();
    img.src = `data:image/png;base64,${data}`;
    await img.decode();
    const probe = document.createElement('canvas');
    probe.width = 64; probe.height = 64;
    const g = probe.getContext('2d');
    g.drawImage(img, 0, 0, 64, 64);
    const d = g.getImageData(0, 0, 64, 64).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 4) seen.add(`${d[i] >> 3},${d[i + 1] >> 3},${d[i + 2] >> 3}`);
    return seen.size;
  }, png);
  if (colours < 4) throw new Error(`${name}: the frame is blank (${colours} colours)`);
  return file;
}

// The game's own answers (app/web_main.cpp): the active scene, and where a UI element is shown.
export async function sceneName(page) {
  return page.evaluate(() => Module.ccall('hp_scene', 'string', [], []));
}

// The ghost driving in the level: 'best', 'hint' or 'none'.
export async function ghost(page) {
  return page.evaluate(() => Module.ccall('hp_ghost', 'string', [], []));
}

// The element's rectangle in CSS pixels of the page, or null while it is not shown.
export async function element(page, path) {
  return page.evaluate((p) => {
    const text = Module.ccall('hp_element', 'string', ['string'], [p]);
    if (!text) return null;
    const [x, y, w, h] = text.split(' ').map(Number);
    const c = document.getElementById('canvas');
    const k = c.width / c.getBoundingClientRect().width;
    return { x: x / k, y: y / k, width: w / k, height: h / k,
      cx: (x + w / 2) / k, cy: (y + h / 2) / k };
  }, path);
}

// Throws when the page's full-screen button (shown on top of the game) overlaps any of the
// game's elements at `paths` that are shown.
export async function expectClearOfFullscreen(page, paths) {
  const b = await page.evaluate(() => {
    const el = document.getElementById('fullscreen');
    if (!el.classList.contains('shown')) return null;
    const r = el.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  if (!b) return;  // a browser without full screen shows no button
  for (const path of paths) {
    const e = await element(page, path);
    if (e && b.x < e.x + e.width && e.x < b.x + b.width && b.y < e.y + e.height && e.y < b.y + b.height)
      throw new Error(`the full-screen button covers ${path}`);
  }
}

export async function waitFor(what, check, timeout = 60000, every = 250) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, every));
  }
}

export const waitForElement = (page, path, timeout) =>
  waitFor(`${path} to be shown`, () => element(page, path), timeout);
export const waitForScene = (page, name, timeout) =>
  waitFor(`scene ${name}`, async () => (await sceneName(page)) === name, timeout);
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Fingers on the touch screen, in CSS pixels, as CDP's touch events give them to the page:
// a touchStart names every finger down (the new one among them), a touchEnd only the
// fingers lifted.
export class Touch {
  constructor(page) { this.page = page; this.down = new Map(); this.session = null; }
  async send(type, points) {
    this.session ??= await this.page.createCDPSession();
    const touchPoints = [...points].map(([id, p]) => ({ x: p.x, y: p.y, id, radiusX: 4, radiusY: 4, force: 1 }));
    await this.session.send('Input.dispatchTouchEvent', { type, touchPoints });
  }
  async press(id, point) { this.down.set(id, point); await this.send('touchStart', this.down); }
  async release(id) {
    const lifted = new Map([[id, this.down.get(id)]]);
    this.down.delete(id);
    await this.send('touchEnd', lifted);
  }
  async tap(point) {
    const id = 90 + this.down.size;
    await this.press(id, point);
    await sleep(120);
    await this.release(id);
  }
  // Taps the centre of a shown UI element (waiting for it to be shown).
  async tapElement(path, timeout) {
    const r = await waitForElement(this.page, path, timeout);
    await this.tap({ x: r.cx, y: r.cy });
    return r;
  }
}
