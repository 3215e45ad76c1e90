// Shared by the browser tests: headless Chromium from the system, the built
// page opened from its file, and key presses sent as real keyboard events.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const CHROMIUM = process.env.KORVALEN_CHROMIUM || '/usr/bin/chromium';

// The page to test: the first argument, or the default build's copy.
function pagePath() {
  const p = process.argv[2] || path.join(__dirname, '..', '..', 'build', 'web-build', 'web', 'index.html');
  if (!fs.existsSync(p)) throw new Error('no page at ' + p + '; build it first');
  return path.resolve(p);
}

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'korvalen-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile];
  // Chromium refuses to run as root inside its sandbox.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A fresh page with the program's first screen drawn. Errors on the page fail
// the test.
async function openPage(browser, opts = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width: opts.width || 1000, height: opts.height || 700 });
  page.consoleErrors = [];
  page.on('console', (m) => { if (m.type() === 'error') page.consoleErrors.push(m.text()); });
  page.on('pageerror', (e) => { throw e; });
  await page.goto('file://' + pagePath());
  await page.evaluate(() => window.korvalen.ready);
  return page;
}

async function screen(page) {
  return page.evaluate(() => ({ rows: window.korvalen.rows(), cursor: window.korvalen.cursor(),
    ended: window.korvalen.ended() }));
}

async function settled(page) {
  await page.evaluate(() => window.korvalen.settled());
}

// Key names of the scripts, as puppeteer's keyboard knows them.
async function press(page, name) {
  const shift = name.startsWith('Shift+');
  const key = shift ? name.slice(6) : name;
  if (shift) await page.keyboard.down('Shift');
  await page.keyboard.press(key);
  if (shift) await page.keyboard.up('Shift');
}

module.exports = { launch, openPage, screen, settled, press, pagePath };
