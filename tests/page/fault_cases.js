'use strict';
// Faults of the page as a user met them by driving it in orders nobody
// planned, each a case in a fresh page (the group `faults` runs them all,
// state_groups.js). A case fails where the page loses a word, a file or
// what was typed, where its fields, choices and words disagree, or where it
// goes dead. PLIMSETT_FAULT_CASE (a pattern) runs only the cases it names.
//
// Jobs are held where they read a file (gateReads, page_test.js), so that
// an action lands in the middle of a job however fast the machine is.
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

module.exports = (h) => {
  const { engine, OUT, PAGE, PAGE_URL, field, text, pick, choose, setField, openFile, noErrors, recordCopies,
    recordDownloads, openPage, gateReads } = h;
  const phase = (page) => page.evaluate(() => document.documentElement.dataset.phase);
  // Until `fn` is true in the page; a page that never gets there fails the
  // case within half a minute, so that the other cases still run.
  async function until(page, fn, ...args) {
    for (const started = Date.now(); !(await page.evaluate(fn, ...args));) {
      if (Date.now() - started > 30000) throw new Error(`waited 30 s for ${fn}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
  const settled = (page) => until(page, () => document.documentElement.dataset.phase === 'idle');
  const status = (page) => text(page, 'status');

  const release = (page) => page.evaluate(() => window.releaseReads && window.releaseReads());

  // Files put into a field as dropped there: `files` are [name, bytes or text].
  function dropFiles(page, id, files) {
    return page.evaluate((target, list) => {
      const data = new DataTransfer();
      for (const [name, content] of list) {
        data.items.add(new File([typeof content === 'string' ? content : new Uint8Array(content)], name));
      }
      document.getElementById(target).dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    }, id, files);
  }
  async function dropped(page, id, name, content) {
    await page.evaluate(() => { document.getElementById('status').textContent = ''; });
    await dropFiles(page, id, [[name, content]]);
    await until(page, (n) => document.getElementById('status').textContent.startsWith(`已打开 ${n}`), name);
  }

  // A copy of the page whose start is changed: `prelude`, a script run
  // before the page's own (the page's policy let through by its hash), or
  // `module`, other bytes in place of the module.
  function variant(name, { prelude, module }) {
    let html = fs.readFileSync(PAGE, 'utf8');
    if (prelude) {
      const hash = crypto.createHash('sha256').update(prelude).digest('base64');
      html = html.replace("script-src 'sha256-", `script-src 'sha256-${hash}' 'sha256-`)
        .replace('<script type="application/wasm"', () => `<script>${prelude}</script><script type="application/wasm"`);
    }
    if (module) html = html.replace(/(<script type="application\/wasm" id="module">)[^<]*/, (_, open) => open + module);
    fs.mkdirSync(OUT, { recursive: true });
    const file = path.join(OUT, `${name}.html`);
    fs.writeFileSync(file, html);
    return 'file://' + file.split(path.sep).map(encodeURIComponent).join('/');
  }
  // The module compiled 3 s late, as on a slow machine.
  const SLOW_START = 'const compile = WebAssembly.compile; WebAssembly.compile = (bytes) => '
    + 'new Promise((resolve) => setTimeout(resolve, 3000)).then(() => compile.call(WebAssembly, bytes));';
  const NO_WEBASSEMBLY = 'delete window.WebAssembly;';
  // Its magic and version, then a section cut short.
  const BROKEN_MODULE = Buffer.from([0x00, 0x61, 0x73, 0x6D, 0x01, 0x00, 0x00, 0x00, 0x01, 0x7F]).toString('base64');

  // The page still converts, and no script error was met.
  async function works(page) {
    await choose(page, 'code-page', 936);
    await setField(page, 'text', 'abc');
    await page.click('encode');
    await settled(page);
    assert.equal(await field(page, 'byte-set'), '97,98,99', 'the page converts afterwards');
    await noErrors(page);
  }

  const cases = [];
  const fault = (name, run, options = {}) => cases.push({ name, run, options });

  fault('a file refused during a conversion is still named at its end', async (page) => {
    await dropped(page, 'text', 'a.txt', 'abc');
    await page.evaluate(gateReads);
    await page.click('encode');
    await dropFiles(page, 'text', [['small.txt', '97,98']]);
    assert.equal(await status(page), '正在转换，请稍候或取消；没有打开 small.txt，请在结束后再打开。');
    await release(page);
    await settled(page);
    const said = await status(page);
    assert.match(said, /^完成（代码页 936）/);
    assert.match(said, /没有打开 small\.txt/, `the refusal is said after the end: ${said}`);
    await works(page);
  });

  fault('the field a conversion writes takes no typing, and says why', async (page) => {
    await dropped(page, 'text', 'a.txt', 'abc');
    await setField(page, 'byte-set', '');
    await page.evaluate(gateReads);
    await page.click('encode');
    await page.focus('byte-set');
    await page.type('65,66,67');
    const during = await page.evaluate(() => ({
      value: document.getElementById('byte-set').value,
      said: document.getElementById('byte-set-partial').hidden ? '' : document.getElementById('byte-set-partial').textContent,
    }));
    assert.equal(await phase(page), 'converting');
    assert.equal(during.value, '', 'typed while the field is written');
    assert.ok(during.said.length > 0, 'the field says why it takes nothing');
    await release(page);
    await settled(page);
    assert.equal(await field(page, 'byte-set'), '97,98,99');
    await works(page);
  });

  fault('a cancelled re-reading leaves the choice, the field and the conversion agreeing', async (page) => {
    await choose(page, 'code-page', 936);
    await dropped(page, 'text', 'gbk.txt', [0xD6, 0xD0, 0xCE, 0xC4, 0x61, 0x62, 0x63]);
    assert.equal(await field(page, 'text'), '中文abc');
    await page.evaluate(gateReads);
    await pick(page, 'code-page', 1252);
    assert.equal(await phase(page), 'reading');
    await page.click('decode');
    await page.press('Escape');
    await release(page);
    await settled(page);
    assert.match(await status(page), /^已取消。/);
    assert.equal(await field(page, 'code-page'), '936', 'the choice is the reading the field shows');
    assert.equal(await field(page, 'text'), '中文abc');
    await page.click('encode');
    await settled(page);
    assert.match(await status(page), /^完成（代码页 936）/);
    assert.equal(await field(page, 'byte-set'), '214,208,206,196,97,98,99');
    await works(page);
  });

  fault('a code page chosen while a file is opened reads that file in it', async (page) => {
    await page.evaluate(gateReads);
    await dropFiles(page, 'text', [['gbk.txt', [0xD6, 0xD0, 0xCE, 0xC4]]]);
    assert.equal(await phase(page), 'reading');
    await pick(page, 'code-page', 1252);
    await release(page);
    await settled(page);
    assert.match(await status(page), /已打开 gbk\.txt（4 字节，按 代码页 1252 读）/);
    assert.equal(await field(page, 'text'), 'ÖÐÎÄ', 'read as the chooser says');
    await works(page);
  });

  fault('copying the field a conversion writes is refused', async (page) => {
    await recordCopies(page, { refuseApi: true });
    await dropped(page, 'text', 'a.txt', 'abc');
    await setField(page, 'byte-set', '1,2,3');
    await page.evaluate(gateReads);
    await page.click('encode');
    const copied = await page.evaluate(() => window.copied.length);
    await page.click('copy-byte-set');
    assert.equal(await status(page), '正在转换，请稍候或取消；没有复制。');
    assert.equal(await page.evaluate(() => window.copied.length), copied, 'nothing copied');
    await release(page);
    await settled(page);
    assert.match(await status(page), /^完成（代码页 936）.*没有复制/);
    await works(page);
  });

  fault('saving in the code page during start-up waits for nothing and breaks nothing', async (page) => {
    assert.equal(await phase(page), 'starting');
    await setField(page, 'decoded-text', 'abc');
    await pick(page, 'save-encoding', 'code-page');
    await page.click('save-decoded-text');
    assert.equal(await phase(page), 'starting');
    assert.match(await status(page), /^页面正在启动.*没有保存/);
    await page.press('Escape');
    await until(page, () => document.documentElement.dataset.ready === 'true');
    assert.ok(await page.evaluate(() => document.getElementById('code-page').options.length > 10), 'the code pages');
    assert.equal(await field(page, 'code-page'), '936');
    await works(page);
  }, { url: () => variant('slow-start', { prelude: SLOW_START }), ready: false });

  fault('Encode during start-up converts once the page is ready', async (page) => {
    assert.equal(await phase(page), 'starting');
    await setField(page, 'text', '中');
    await page.click('encode');
    assert.match(await status(page), /^页面正在启动/);
    await until(page, () => document.documentElement.dataset.ready === 'true');
    await settled(page);
    assert.equal(await field(page, 'byte-set'), '214,208');
    assert.match(await status(page), /^完成（代码页 936）/);
    await works(page);
  }, { url: () => variant('slow-start', { prelude: SLOW_START }), ready: false });

  for (const [what, options, why] of [
    ['without WebAssembly', { prelude: NO_WEBASSEMBLY }, /WebAssembly/],
    ['with a module the browser cannot compile', { module: BROKEN_MODULE }, /浏览器/],
  ]) {
    fault(`a page that cannot start says why and what to do, ${what}`, async (page) => {
      await until(page, () => document.getElementById('status').textContent !== '');
      const said = await status(page);
      assert.match(said, /^页面无法启动：/);
      assert.match(said, why);
      assert.match(said, /请/, `what to do: ${said}`);
      assert.equal(await phase(page), 'broken');
      // Nothing that needs the module gets the page out of it.
      await setField(page, 'text', 'abc');
      await page.click('encode');
      await setField(page, 'decoded-text', 'abc');
      await pick(page, 'save-encoding', 'code-page');
      await page.click('save-decoded-text');
      await page.press('Escape');
      assert.equal(await phase(page), 'broken');
      assert.equal(await status(page), said, 'it says why again');
    }, { url: () => variant(what.replace(/\W+/g, '-'), options), ready: false });
  }

  fault('a file changed after it was opened is neither saved nor copied as it now is', async (page) => {
    await recordCopies(page, { refuseApi: true });
    await recordDownloads(page);
    fs.mkdirSync(OUT, { recursive: true });
    const file = path.join(OUT, 'numbers.txt');
    for (const button of ['save-byte-set', 'copy-byte-set']) {
      fs.writeFileSync(file, '97,98,99');
      await openFile(page, 'open-byte-set', file);
      fs.writeFileSync(file, '100,101,102');
      const before = await page.evaluate(() => [window.copied.length, window.downloads.length]);
      await page.click(button);
      await settled(page);
      await until(page, () => !document.getElementById('status').textContent.startsWith('已打开'));
      assert.match(await status(page), /无法读取文件 numbers\.txt：它在打开之后已改变或已不存在。/, button);
      await new Promise((resolve) => setTimeout(resolve, 200));
      assert.deepEqual(await page.evaluate(() => [window.copied.length, window.downloads.length]), before, `${button}: nothing`);
      assert.equal(await field(page, 'byte-set'), '', `${button}: the field lets go of the file`);
    }
    await works(page);
  });

  fault('two conversions asked for while a file is read both run, in order', async (page) => {
    await page.evaluate(gateReads);
    await dropFiles(page, 'text', [['two.txt', '中文']]);
    assert.equal(await phase(page), 'reading');
    await page.click('encode');
    await page.click('decode');
    const promised = await status(page);
    assert.match(promised, /读完后把文本转换到字节集。 读完后把字节集转换到文本。/);
    await release(page);
    await settled(page);
    assert.equal(await field(page, 'byte-set'), '214,208,206,196');
    assert.equal(await field(page, 'decoded-text'), '中文');
    await works(page);
  });

  fault('a conversion asked for while a re-reading fails is not done, and the failure stays said', async (page) => {
    fs.mkdirSync(OUT, { recursive: true });
    const file = path.join(OUT, 'changed.txt');
    fs.writeFileSync(file, Buffer.from([0xD6, 0xD0, 0xCE, 0xC4]));
    await choose(page, 'code-page', 936);
    await openFile(page, 'open-text', file);
    await setField(page, 'byte-set', 'before');
    fs.writeFileSync(file, Buffer.from([0xC4, 0xE3, 0xBA, 0xC3]));
    await page.evaluate(gateReads);
    await pick(page, 'code-page', 1252);
    await page.click('encode');
    await release(page);
    await settled(page);
    const said = await status(page);
    assert.match(said, /无法读取文件 changed\.txt/);
    assert.doesNotMatch(said, /完成/);
    assert.equal(await field(page, 'byte-set'), 'before', 'nothing converted');
    await works(page);
  });

  fault('a conversion asked for while a file that is gone is read is not done', async (page) => {
    fs.mkdirSync(OUT, { recursive: true });
    const file = path.join(OUT, 'gone.txt');
    fs.writeFileSync(file, 'abc');
    await setField(page, 'text', 'xyz');
    await setField(page, 'byte-set', 'before');
    await page.evaluate(gateReads);
    await page.upload('open-text', file);
    fs.rmSync(file);
    await page.click('encode');
    await release(page);
    await settled(page);
    assert.match(await status(page), /gone\.txt/);
    assert.doesNotMatch(await status(page), /完成/);
    assert.equal(await field(page, 'byte-set'), 'before', 'nothing converted');
    await works(page);
  });

  fault('the separators ticked during a decode and its result agree', async (page) => {
    await dropped(page, 'byte-set', 'spaced.txt', '97 98 99');
    await page.evaluate(gateReads);
    await page.click('decode');
    await page.click('more-separators');
    await release(page);
    await settled(page);
    const ticked = await page.evaluate(() => document.getElementById('more-separators').checked);
    assert.equal(await field(page, 'decoded-text'), ticked ? 'abc' : 'a', `ticked: ${ticked}`);
    await works(page);
  });

  fault('two files dropped at once: the one not opened is named', async (page) => {
    await dropFiles(page, 'text', [['one.txt', 'abc'], ['two.txt', 'xyz']]);
    await settled(page);
    await until(page, () => document.getElementById('status').textContent.includes('one.txt'));
    assert.match(await status(page), /two\.txt/);
    assert.equal(await field(page, 'text'), 'abc');
    await works(page);
  });

  // Read in the wrong form, a byte-set text decodes to one line of control
  // characters, which a browser lays out in a time that grows with the
  // square of their number (tens of seconds for a few hundred thousand, at each
  // key): such a result is shown by its start, a short one whole.
  fault('a result that is one line of control characters is shown by its start', async (page) => {
    await choose(page, 'form', 'hex');
    for (const [pieces, byItsStart] of [[100, false], [40000, true]]) {
      await setField(page, 'byte-set', '10 11 '.repeat(pieces));
      await page.click('decode');
      await settled(page);
      const shown = await page.evaluate(() => ({
        length: document.getElementById('decoded-text').value.length,
        readOnly: document.getElementById('decoded-text').readOnly,
        partial: !document.getElementById('decoded-text-partial').hidden,
      }));
      assert.deepEqual({ readOnly: shown.readOnly, partial: shown.partial }, { readOnly: byItsStart, partial: byItsStart },
        `${2 * pieces} control characters: shown ${byItsStart ? 'by its start' : 'whole'}`);
      assert.ok(byItsStart ? shown.length < 2 * pieces : shown.length === 2 * pieces, `${2 * pieces}: ${shown.length} shown`);
    }
    await choose(page, 'form', 'decimal');
    await works(page);
  });

  // Runs each case named by PLIMSETT_FAULT_CASE (all by default) in a page
  // of its own, and fails once, naming every case that failed.
  return async (browser) => {
    const only = new RegExp(process.env.PLIMSETT_FAULT_CASE || '');
    const failed = [];
    for (const c of cases.filter((each) => only.test(each.name))) {
      // Code page 936 whatever an earlier case chose (the page remembers it).
      const url = `${c.options.url ? c.options.url() : PAGE_URL}#cp=936`;
      const page = await openPage(browser, url, { ready: c.options.ready !== false });
      try {
        await c.run(page);
        console.log(`${engine} fault case passed: ${c.name}`);
      } catch (error) {
        console.log(`${engine} fault case FAILED: ${c.name}\n  ${String(error.message).split('\n').join('\n  ')}`);
        failed.push(c.name);
      } finally {
        await release(page).catch(() => {});
        await page.close();
      }
    }
    assert.deepEqual(failed, [], 'fault cases failed');
  };
};
