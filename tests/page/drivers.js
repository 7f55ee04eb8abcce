'use strict';
// One way to drive plimsett.html in each of the three engines Debian
// packages, so that each test case is written once:
//   chromium  Debian's chromium, headless, through puppeteer-core (DevTools)
//   firefox   firefox-esr, headless, through puppeteer-core (WebDriver BiDi)
//   webkit    WebKitGTK's MiniBrowser under an Xvfb of its own, through
//             WebKitWebDriver, plain W3C WebDriver over HTTP
//
// launch(engine, {downloads}) gives a browser; browser.open(url, {ready})
// a page (once its worker is ready, unless `ready` is false: a page that
// cannot start is never ready) with
//   evaluate(fn, ...args)   fn's value in the page (JSON values)
//   waitFor(fn, ...args)    until fn is true in the page
//   setValue(id, value)     as typed: the field's value, then its input event
//   click(id), focus(id), press(key, {shift}), type(text)
//   value(id), text(id)
//   upload(buttonId, file)  the file chosen after a click on the button
//   paste(id, unit, count, end)  unit.repeat(count) + end pasted into a field
//   save(buttonId)          the bytes the button saves
//   screenshot(file)        a PNG of the whole page
//   resize(width, height)   the viewport about that size; its width comes back
//   emulateMedia(features)  the system's settings as media features say
//                           (chromium alone; false where not emulated)
//   errors()                script errors the page met
//   requests                the URLs the page asked for (not in webkit)
//   blocked                 those its policy stopped (chromium alone)
// A browser that is not on this machine throws a Missing error.
// crashes() counts the browser processes that crashed (webkit's web
// process, which its MiniBrowser reports).
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');

class Missing extends Error {}

function executable(file, what) {
  try {
    fs.accessSync(file, fs.constants.X_OK);
  } catch {
    throw new Missing(`${what} is not installed (${file})`);
  }
  return file;
}

const BROWSERS = {
  chromium: process.env.PLIMSETT_CHROMIUM || '/usr/bin/chromium',
  firefox: process.env.PLIMSETT_FIREFOX || '/usr/bin/firefox-esr',
  webkit: process.env.PLIMSETT_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver',
};
const MINIBROWSER = process.env.PLIMSETT_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const XVFB = process.env.PLIMSETT_XVFB || '/usr/bin/Xvfb';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ---- puppeteer: chromium and firefox.

class PuppeteerPage {
  constructor(browser, page) {
    this.browser = browser;
    this.page = page;
    this.pageErrors = [];
    page.on('pageerror', (error) => this.pageErrors.push(String(error)));
    // Every request the page makes.
    this.requests = [];
    page.on('request', (request) => this.requests.push(request.url()));
  }

  // chromium alone names the requests its Content-Security-Policy stopped
  // before they left.
  async recordBlocked() {
    if (this.engine !== 'chromium') return;
    this.blocked = [];
    const session = await this.page.createCDPSession();
    const urls = new Map();
    session.on('Network.requestWillBeSent', (event) => urls.set(event.requestId, event.request.url));
    session.on('Network.loadingFailed', (event) => {
      if (event.blockedReason === 'csp') this.blocked.push(urls.get(event.requestId));
    });
    await session.send('Network.enable');
  }
  get engine() { return this.browser.engine; }
  async goto(url, ready = true) {
    await this.page.goto(url);
    if (ready) await this.page.waitForSelector('html[data-ready]', { timeout: 20000 });
  }
  evaluate(fn, ...args) { return this.page.evaluate(fn, ...args); }
  async waitFor(fn, ...args) {
    await this.page.waitForFunction(fn, { timeout: 600000, polling: 50 }, ...args);
  }
  async setValue(id, value) {
    await this.page.$eval('#' + id, (field, text) => {
      field.value = text;
      field.dispatchEvent(new Event('input', { bubbles: true }));
    }, value);
  }
  click(id) { return this.page.click('#' + id); }
  focus(id) { return this.page.focus('#' + id); }
  async press(key, { shift = false } = {}) {
    if (shift) await this.page.keyboard.down('Shift');
    // firefox's keyboard knows the space bar only as ' '.
    await this.page.keyboard.press(key === 'Space' ? ' ' : key);
    if (shift) await this.page.keyboard.up('Shift');
  }
  type(text) { return this.page.keyboard.type(text); }
  value(id) { return this.page.$eval('#' + id, (element) => element.value); }
  text(id) { return this.page.$eval('#' + id, (element) => element.textContent); }
  async upload(buttonId, file) {
    const [chooser] = await Promise.all([this.page.waitForFileChooser(), this.page.click('#' + buttonId)]);
    await chooser.accept([file]);
  }
  // A real paste: the text put on the clipboard, then Ctrl+V in the field.
  async paste(id, unit, count, end = '') {
    if (this.engine === 'chromium') {
      const origin = new URL(this.page.url()).origin;
      await this.page.browserContext().overridePermissions(origin === 'null' ? 'file://' : origin,
        ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    }
    // A click first: firefox lets a page write the clipboard just after one.
    await this.page.click('#' + id);
    await this.page.evaluate((text, n, last) => navigator.clipboard.writeText(text.repeat(n) + last), unit, count, end);
    await this.page.keyboard.down('Control');
    await this.page.keyboard.press('v');
    await this.page.keyboard.up('Control');
  }
  save(buttonId) { return this.browser.save(this, buttonId); }
  screenshot(file) { return this.page.screenshot({ path: file, fullPage: true }); }
  async resize(width, height) {
    await this.page.setViewport({ width, height });
    return this.page.evaluate(() => document.documentElement.clientWidth);
  }
  async emulateMedia(features) {
    if (this.engine !== 'chromium') return false;
    // Through the protocol: puppeteer's own call knows no forced-colors.
    this.session = this.session || await this.page.createCDPSession();
    await this.session.send('Emulation.setEmulatedMedia', { features });
    return true;
  }
  errors() { return this.pageErrors; }
  close() { return this.page.close(); }
}

class PuppeteerBrowser {
  constructor(engine, browser, downloads) {
    this.engine = engine;
    this.browser = browser;
    this.downloads = downloads;
  }

  // Each saved file is the one new file in the download folder.
  async watchDownloads() {
    if (this.engine !== 'chromium' || !this.downloads) return;
    const session = await this.browser.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', {
      behavior: 'allowAndName', downloadPath: this.downloads, eventsEnabled: true,
    });
    this.finished = null;
    session.on('Browser.downloadProgress', (event) => {
      if (event.state === 'completed' || event.state === 'canceled') this.finished?.(event);
    });
  }

  async save(page, buttonId) {
    if (!this.downloads) throw new Error('saving: the browser was launched without a download folder');
    if (this.engine === 'chromium') {
      const done = new Promise((resolve) => { this.finished = resolve; });
      await page.click(buttonId);
      const event = await done;
      if (event.state !== 'completed') throw new Error(`saving with #${buttonId}: ${event.state}`);
      return fs.readFileSync(path.join(this.downloads, event.guid));
    }
    // firefox writes NAME.part, then renames it to NAME (or NAME(n)).
    const before = new Set(fs.readdirSync(this.downloads));
    await page.click(buttonId);
    for (let waited = 0; waited < 60000; waited += 50) {
      const added = fs.readdirSync(this.downloads).filter((name) => !before.has(name));
      const parts = added.filter((name) => name.endsWith('.part'));
      const whole = added.filter((name) => !name.endsWith('.part'));
      if (whole.length === 1 && parts.length === 0) {
        const file = path.join(this.downloads, whole[0]);
        const bytes = fs.readFileSync(file);
        fs.rmSync(file);
        return bytes;
      }
      await sleep(50);
    }
    throw new Error(`saving with #${buttonId}: no file came`);
  }

  async open(url, { beforeLoad, ready = true } = {}) {
    const page = await this.browser.newPage();
    if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
    await page.setViewport({ width: 800, height: 480 });
    const driven = new PuppeteerPage(this, page);
    await driven.recordBlocked();
    if (url) await driven.goto(url, ready);
    return driven;
  }

  close() { return this.browser.close(); }
}

async function launchPuppeteer(engine, downloads) {
  const executablePath = executable(BROWSERS[engine], engine);
  const puppeteer = require('puppeteer-core');
  const options = { executablePath, headless: true };
  if (engine === 'chromium') {
    // Tests run as root, where chromium's sandbox cannot start.
    options.args = ['--no-sandbox', '--lang=zh-CN', '--disable-gpu'];
  } else {
    options.browser = 'firefox';
    options.extraPrefsFirefox = {
      'intl.accept_languages': 'zh-CN',
      'browser.download.folderList': 2,
      'browser.download.dir': downloads || '',
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      'browser.download.alwaysOpenPanel': false,
    };
  }
  const browser = new PuppeteerBrowser(engine, await puppeteer.launch(options), downloads);
  await browser.watchDownloads();
  return browser;
}

// ---- W3C WebDriver: webkit.

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const KEYS = {
  Tab: '\uE004', Enter: '\uE007', Space: '\uE00D', Shift: '\uE008', Backspace: '\uE003', Escape: '\uE00C', End: '\uE010',
  ArrowLeft: '\uE012', ArrowRight: '\uE014',
};

// Runs `fn` in the page with `args`; its value or its error comes back.
function scriptCalling(fn) {
  return `const done = arguments[arguments.length - 1];
    const args = Array.prototype.slice.call(arguments, 0, -1);
    Promise.resolve().then(() => (${fn})(...args)).then(
      (value) => done({ value: value === undefined ? null : value }),
      (error) => done({ error: String(error && error.stack || error) }));`;
}

class WebDriverPage {
  constructor(browser) {
    this.browser = browser;
  }
  get engine() { return 'webkit'; }
  get requests() { return null; }
  get blocked() { return null; }
  command(method, where, body) { return this.browser.command(method, where, body); }

  async goto(url, ready = true) {
    await this.command('POST', '/url', { url });
    // Errors from here on; errors during the load stop the page from being ready.
    await this.evaluate(() => {
      window.pageErrors = [];
      window.addEventListener('error', (event) => window.pageErrors.push(String(event.message)));
      window.addEventListener('unhandledrejection', (event) => window.pageErrors.push(String(event.reason)));
    });
    if (ready) await this.waitFor(() => document.documentElement.dataset.ready === 'true');
  }
  async evaluate(fn, ...args) {
    const answer = await this.command('POST', '/execute/async', { script: scriptCalling(fn), args });
    if (answer.error) throw new Error(`in the page: ${answer.error}`);
    return answer.value;
  }
  async waitFor(fn, ...args) {
    const deadline = Date.now() + 600000;
    while (!(await this.evaluate(fn, ...args))) {
      if (Date.now() > deadline) throw new Error(`waited too long for ${fn}`);
      await sleep(50);
    }
  }
  async element(id) {
    const found = await this.command('POST', '/element', { using: 'css selector', value: '#' + id });
    return found[ELEMENT];
  }
  setValue(id, value) {
    return this.evaluate((elementId, text) => {
      const field = document.getElementById(elementId);
      field.value = text;
      field.dispatchEvent(new Event('input', { bubbles: true }));
    }, id, value);
  }
  async click(id) { await this.command('POST', `/element/${await this.element(id)}/click`, {}); }
  focus(id) { return this.evaluate((elementId) => document.getElementById(elementId).focus(), id); }
  async keys(values, shift) {
    const actions = [];
    if (shift) actions.push({ type: 'keyDown', value: KEYS.Shift });
    for (const value of values) actions.push({ type: 'keyDown', value }, { type: 'keyUp', value });
    if (shift) actions.push({ type: 'keyUp', value: KEYS.Shift });
    await this.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
    await this.command('DELETE', '/actions');
  }
  press(key, { shift = false } = {}) { return this.keys([KEYS[key] || key], shift); }
  type(text) { return this.keys(Array.from(text), false); }
  value(id) { return this.evaluate((elementId) => document.getElementById(elementId).value, id); }
  text(id) { return this.evaluate((elementId) => document.getElementById(elementId).textContent, id); }

  // MiniBrowser would show its own file dialog, which nothing here can
  // answer: the button's click on the file input is held back, and the
  // file is handed to the input as WebDriver hands one.
  async upload(buttonId, file) {
    await this.evaluate((id) => {
      const input = document.querySelector('input[type=file]');
      input.click = () => {};
      try {
        document.getElementById(id).click();
      } finally {
        delete input.click;
      }
    }, buttonId);
    const input = await this.command('POST', '/element', { using: 'css selector', value: 'input[type=file]' });
    await this.command('POST', `/element/${input[ELEMENT]}/value`, { text: file });
  }

  // WebKitGTK under WebDriver refuses a page the clipboard: the paste event
  // as the browser dispatches it, and where the page lets it be, the text
  // put into the field as a paste puts it.
  paste(id, unit, count, end = '') {
    return this.evaluate((fieldId, text, n, last) => {
      const field = document.getElementById(fieldId);
      const pasted = text.repeat(n) + last;
      const data = new DataTransfer();
      data.setData('text/plain', pasted);
      field.focus();
      const event = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
      if (!field.dispatchEvent(event)) return;
      field.setRangeText(pasted.replace(/\r\n?/g, '\n'), field.selectionStart, field.selectionEnd, 'end');
      field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromPaste' }));
    }, id, unit, count, end);
  }

  // MiniBrowser asks where to put a download: what the button would save
  // is taken from the link the page makes for it.
  async save(buttonId) {
    const base64 = await this.evaluate(async (id) => {
      const made = [];
      const original = URL.createObjectURL;
      URL.createObjectURL = (blob) => { made.push(blob); return original.call(URL, blob); };
      const click = HTMLAnchorElement.prototype.click;
      let downloaded = null;
      HTMLAnchorElement.prototype.click = function () { downloaded = this.download; };
      try {
        document.getElementById(id).click();
      } finally {
        URL.createObjectURL = original;
        HTMLAnchorElement.prototype.click = click;
      }
      if (made.length !== 1 || !downloaded) throw new Error(`#${id} saved ${made.length} blobs, name ${downloaded}`);
      const bytes = new Uint8Array(await made[0].arrayBuffer());
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(binary);
    }, buttonId);
    return Buffer.from(base64, 'base64');
  }

  async screenshot(file) {
    const png = await this.command('GET', '/screenshot');
    fs.writeFileSync(file, Buffer.from(png, 'base64'));
  }
  // The window is sized; the page within it is what comes back.
  async resize(width, height) {
    await this.command('POST', '/window/rect', { width, height });
    return this.evaluate(() => document.documentElement.clientWidth);
  }
  emulateMedia() { return Promise.resolve(false); }
  errors() { return this.evaluate(() => window.pageErrors || []); }
  close() { return Promise.resolve(); }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// An X server of its own: Xvfb picks a free display and writes its number.
function startXvfb() {
  executable(XVFB, 'Xvfb');
  const child = spawn(XVFB, ['-displayfd', '3', '-screen', '0', '1024x768x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  return new Promise((resolve, reject) => {
    let number = '';
    child.stdio[3].on('data', (data) => {
      number += data;
      if (number.includes('\n')) resolve({ child, display: ':' + number.trim() });
    });
    child.on('exit', (code) => reject(new Error(`Xvfb ended (${code})`)));
  });
}

class WebDriverBrowser {
  constructor(xvfb, driver, base) {
    this.engine = 'webkit';
    this.xvfb = xvfb;
    this.driver = driver;
    this.base = base;
  }

  async command(method, where, body) {
    const response = await fetch(`${this.base}/session/${this.session}${where}`, {
      method, headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`${method} ${where}: ${answer.value.error}: ${answer.value.message}`);
    return answer.value;
  }

  async start() {
    let response;
    for (let waited = 0; ; waited += 100) {
      try {
        response = await fetch(`${this.base}/session`, {
          method: 'POST', headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({
            capabilities: {
              alwaysMatch: {
                browserName: 'MiniBrowser',
                'webkitgtk:browserOptions': { binary: executable(MINIBROWSER, 'MiniBrowser'), args: ['--automation'] },
              },
            },
          }),
        });
        break;
      } catch (error) {
        if (waited > 20000) throw error;
        await sleep(100);
      }
    }
    const answer = await response.json();
    if (!response.ok) throw new Error(`no WebDriver session: ${answer.value.message}`);
    this.session = answer.value.sessionId;
    await this.command('POST', '/timeouts', { script: 600000, pageLoad: 60000 });
    await this.command('POST', '/window/rect', { width: 800, height: 600 }).catch(() => {});
  }

  async open(url, { beforeLoad, ready = true } = {}) {
    if (beforeLoad) throw new Error('webkit: no script before the page loads');
    const page = new WebDriverPage(this);
    if (url) await page.goto(url, ready);
    return page;
  }

  async close() {
    try {
      if (this.session) await this.command('DELETE', '');
    } finally {
      this.driver.kill();
      this.xvfb.kill();
    }
  }
}

async function launchWebDriver() {
  executable(BROWSERS.webkit, 'WebKitWebDriver');
  executable(MINIBROWSER, 'MiniBrowser');
  const { child: xvfb, display } = await startXvfb();
  const port = await freePort();
  const driver = spawn(BROWSERS.webkit, [`--port=${port}`], {
    stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, DISPLAY: display },
  });
  // What MiniBrowser writes goes on to the test's output, and a crash of
  // its web process is counted.
  let said = '';
  driver.stderr.on('data', (data) => {
    process.stderr.write(data);
    said = (said + data).slice(-200);
    if (said.includes('WebProcess CRASHED')) {
      ++crashed;
      said = '';
    }
  });
  const browser = new WebDriverBrowser(xvfb, driver, `http://127.0.0.1:${port}`);
  try {
    await browser.start();
  } catch (error) {
    await browser.close();
    throw error;
  }
  return browser;
}

// ---- The one entry.

const ENGINES = Object.keys(BROWSERS);
let crashed = 0;
const crashes = () => crashed;

async function launch(engine, { downloads } = {}) {
  if (!ENGINES.includes(engine)) throw new Error(`no engine ${engine}; one of ${ENGINES.join(', ')}`);
  if (downloads) {
    fs.rmSync(downloads, { recursive: true, force: true });
    fs.mkdirSync(downloads, { recursive: true });
  }
  return engine === 'webkit' ? launchWebDriver() : launchPuppeteer(engine, downloads);
}

module.exports = { launch, Missing, ENGINES, crashes };
