// Runs one browser test: node tests/web/run.mjs NAME SITE_FOLDER SCREENSHOT_FOLDER
// NAME.mjs exports run({ browser, url, shots }). Fails on a thrown error or anything the
// pages put in their consoles as an error; exits 77 (skipped) when there is no site.
import fs from 'node:fs';
import path from 'node:path';

const [name, site, shotsRoot] = process.argv.slice(2);
if (!name || !site || !shotsRoot) {
  console.error('usage: node tests/web/run.mjs NAME SITE_FOLDER SCREENSHOT_FOLDER');
  process.exit(2);
}
if (!fs.existsSync(path.join(site, 'haulpark.wasm'))) {
  console.log(`no web site in ${site}: build it with scripts/web.sh --build-only`);
  process.exit(77);
}
// The browser driver is loaded only once there is a site to test: without one the test is
// skipped even where its node packages are not installed.
const { openSite } = await import('./browser.mjs');
const test = await import(new URL(`./${name}.mjs`, import.meta.url));
const shots = path.join(shotsRoot, name);
fs.rmSync(shots, { recursive: true, force: true });
const { browser, url, close } = await openSite(site);
const pages = [];
let failed = false;
const timer = setTimeout(() => { console.error(`${name}: took too long`); process.exit(1); }, 540000);
try {
  await test.run({ browser, url, shots, pages });
} catch (e) {
  console.error(`${name}: ${e.stack || e}`);
  failed = true;
} finally {
  for (const p of pages) {
    if (p.problems.length) {
      console.error(`${name}: the page's console had errors:\n  ${p.problems.join('\n  ')}`);
      failed = true;
    }
    if (failed) console.log(`--- page log ---\n${p.log.slice(-80).join('\n')}`);
  }
  clearTimeout(timer);
  await close();
}
console.log(`${name}: ${failed ? 'FAILED' : 'passed'}; screenshots in ${shots}`);
process.exit(failed ? 1 : 0);
