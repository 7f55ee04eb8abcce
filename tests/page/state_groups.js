'use strict';
// The page as one state: the groups of page_test.js that drive it in
// orders nobody planned.
//   faults     each way the page was once seen to go dead, hang, convert
//              less than it showed or say too little, as a case; then the
//              cases of fault_cases.js, each in a page of its own
//   sequences  seeded random sequences of a user's actions, the page's
//              invariants checked after every step (see below)
// page_test.js hands in its helpers.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

module.exports = (h) => {
  const { engine, OUT, START_SHOWN, TEXT_CHUNK, field, text, press, pick, choose, setField, openFile, noErrors,
    bytesettext, recordCopies, recordDownloads, lastDownload, notesOf, withBrowser, openPage } = h;
  const groups = {};
  const lf = (s) => s.replace(/\r\n?/g, '\n');
  const crlf = (s) => lf(s).replace(/\n/g, '\r\n');
  const phase = (page) => page.evaluate(() => document.documentElement.dataset.phase);
  const settled = (page) => page.waitFor(() => document.documentElement.dataset.phase === 'idle');
  const numbers = (byteSet) => (byteSet.length === 0 ? 0 : byteSet.toString('latin1').split(',').length);
  const counted = (status) => Number((/结果 ([\d,]+) 个数/.exec(status) || [])[1].replace(/,/g, ''));

  // A file put into a field as one dropped there: `parts` are strings
  // repeated (`[text, times]`) or byte values.
  async function drop(page, id, name, parts) {
    await page.evaluate(() => { document.getElementById('status').textContent = ''; });
    await page.evaluate((target, fileName, pieces) => {
      const made = pieces.map((piece) => (Array.isArray(piece) && typeof piece[0] === 'string'
        ? piece[0].repeat(piece[1]) : new Uint8Array(piece)));
      const data = new DataTransfer();
      data.items.add(new File(made, fileName));
      document.getElementById(target).dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    }, id, name, parts);
    await page.waitFor((fileName) => document.getElementById('status').textContent.startsWith(`已打开 ${fileName}`), name);
  }

  // Ctrl+Z with the focus in field `id`.
  async function undo(page, id) {
    await page.focus(id);
    if (page.page) {
      await page.page.keyboard.down('Control');
      await page.page.keyboard.press('z');
      await page.page.keyboard.up('Control');
      return;
    }
    const keys = [['keyDown', '\uE009'], ['keyDown', 'z'], ['keyUp', 'z'], ['keyUp', '\uE009']]
      .map(([type, value]) => ({ type, value }));
    await page.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: keys }] });
    await page.command('DELETE', '/actions');
  }

  // A real paste of `pasted` into field `id` with the caret at `caret`.
  async function pasteAt(page, id, pasted, caret) {
    await page.evaluate(() => { document.getElementById('status').textContent = ''; });
    if (!page.page) {
      await page.evaluate((fieldId, at) => document.getElementById(fieldId).setSelectionRange(at, at), id, caret);
      await page.paste(id, pasted, 1);
    } else {
      if (engine === 'chromium') {
        await page.page.browserContext().overridePermissions('file://', ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
      }
      await page.page.click('#' + id);
      // The clipboard API as the browser has it, where a case refused it.
      await page.evaluate((t) => { delete navigator.clipboard; return navigator.clipboard.writeText(t); }, pasted);
      await page.evaluate((fieldId, at) => document.getElementById(fieldId).setSelectionRange(at, at), id, caret);
      await page.page.keyboard.down('Control');
      await page.page.keyboard.press('v');
      await page.page.keyboard.up('Control');
    }
    await page.waitFor(() => document.getElementById('status').textContent.startsWith('已粘贴'));
  }

  const BIG_LINE = 'Plimsett 中文字节集 1234567890\r\n';

  const faultCases = require('./fault_cases')(h);

  groups.faults = () => withBrowser(async (browser) => {
    // Only the cases named, where a run asks for some.
    if (process.env.PLIMSETT_FAULT_CASE) {
      await faultCases(browser);
      return;
    }
    fs.mkdirSync(OUT, { recursive: true });
    const page = await openPage(browser);
    await recordDownloads(page);

    // A file changed or deleted after it was opened: the page says so in
    // its words, lets go of it, and goes on working. Some engines read a
    // changed file as its new bytes: that is found, not converted.
    for (const [how, after] of [['改过', 'code-page'], ['删了', 'code-page'], ['改过', 'file-encoding'], ['删了', 'encode'],
      ['加长', 'encode'], ['改过', 'encode']]) {
      const name = `文件${how}.txt`;
      const file = path.join(OUT, name);
      fs.writeFileSync(file, '中文字节集 abc\r\n'.repeat(100));
      await choose(page, 'code-page', 936);
      await choose(page, 'file-encoding', 'auto');
      await openFile(page, 'open-text', file);
      if (how === '删了') fs.rmSync(file);
      else fs.writeFileSync(file, how === '加长' ? '变了 xyz\r\n'.repeat(300) : '变了 xyz字节集\r\n'.repeat(100));
      if (after === 'encode') await page.click('encode');
      else await pick(page, after, after === 'code-page' ? 1252 : 'utf-8');
      await settled(page);
      const status = await text(page, 'status');
      assert.equal(status, `无法读取文件 ${name}：它在打开之后已改变或已不存在。请重新打开。`, `${how}, ${after}`);
      assert.equal(await field(page, 'text'), '', 'the field no longer stands for the file');
      assert.equal(await page.evaluate(() => document.getElementById('text').readOnly), false);
      await setField(page, 'text', 'abc');
      await choose(page, 'code-page', 936);
      await press(page, 'encode');
      assert.equal(await field(page, 'byte-set'), '97,98,99', `${how}, ${after}: the page works on`);
      if (how !== '删了') {
        await openFile(page, 'open-text', file);
        await press(page, 'encode');
        assert.match(await text(page, 'status'), /^完成/);
      }
      await noErrors(page);
    }
    await choose(page, 'file-encoding', 'auto');

    // Copying while a conversion runs: refused with a word, and the
    // conversion goes on to its end, or is cancelled by Esc.
    await recordCopies(page, { refuseApi: true });
    // Under 64 MiB: kept in the page.
    await drop(page, 'text', 'big.txt', [['中文字节集 Plimsett，', 1800000]]);
    await pick(page, 'code-page', 1252);
    await settled(page);
    for (const end of ['runs to its end', 'Esc']) {
      await drop(page, 'byte-set', 'gbk.txt', [[0xD6, 0xD0, 0xCE, 0xC4]]);
      const seen = await page.evaluate(async (escape) => {
        const wait = () => new Promise((resolve) => setTimeout(resolve, 10));
        const root = document.documentElement;
        document.getElementById('encode').click();
        while (!(document.getElementById('progress').value > 0.02)) await wait();
        document.getElementById('copy-byte-set').click();
        const said = document.getElementById('status').textContent;
        const still = root.dataset.phase;
        if (escape) document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
        return { said, still };
      }, end === 'Esc');
      assert.deepEqual(seen, { said: '正在转换，请稍候或取消；没有复制。', still: 'converting' }, end);
      await settled(page);
      assert.match(await text(page, 'status'), end === 'Esc' ? /^已取消。$/ : /^完成（代码页 1252）/);
      assert.equal(await page.evaluate(() => document.getElementById('encode').hasAttribute('aria-disabled')), false);
      assert.equal(await page.evaluate(() => document.getElementById('busy').hidden), true);
    }
    await drop(page, 'byte-set', 'gbk.txt', [[0xD6, 0xD0, 0xCE, 0xC4]]);
    await page.click('copy-byte-set');
    await settled(page);
    assert.match(await text(page, 'status'), engine === 'webkit' ? /^(已复制 4 个字符。|复制失败)/ : /^已复制 4 个字符。$/);

    // Opening a file while a conversion runs is refused, in words; the
    // conversion's result is not touched; afterwards it opens.
    const opened = await page.evaluate(async () => {
      const wait = () => new Promise((resolve) => setTimeout(resolve, 10));
      document.getElementById('encode').click();
      while (!(document.getElementById('progress').value > 0.02)) await wait();
      const data = new DataTransfer();
      data.items.add(new File(['97,98'], 'small.txt'));
      document.getElementById('byte-set').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
      return { said: document.getElementById('status').textContent, phase: document.documentElement.dataset.phase };
    });
    assert.deepEqual(opened, { said: '正在转换，请稍候或取消；没有打开 small.txt，请在结束后再打开。', phase: 'converting' });
    await settled(page);
    assert.match(await text(page, 'status'), /^完成（代码页 1252）/);
    assert.notEqual(await field(page, 'byte-set'), '97,98');
    await drop(page, 'byte-set', 'small.txt', [['97,98', 1]]);

    // The code page switched during a conversion: the progress bar and
    // 取消 stay while it runs; then the file read in the code page is read
    // again in the new one, and the status says both.
    await pick(page, 'code-page', 936);
    await settled(page);
    await drop(page, 'text', 'gbk.txt', [[0xD6, 0xD0, 0xCE, 0xC4]]);
    await drop(page, 'byte-set', 'numbers.txt', [['97,', 12000000]]);
    const during = await page.evaluate(async () => {
      const wait = () => new Promise((resolve) => setTimeout(resolve, 10));
      document.getElementById('decode').click();
      while (!(document.getElementById('progress').value > 0.02)) await wait();
      const chooser = document.getElementById('code-page');
      chooser.value = '1252';
      chooser.dispatchEvent(new Event('change', { bubbles: true }));
      await wait();
      return {
        busy: !document.getElementById('busy').hidden,
        cancel: document.getElementById('cancel').offsetParent !== null,
        phase: document.documentElement.dataset.phase,
        said: document.getElementById('status').textContent,
      };
    });
    assert.deepEqual({ ...during, said: undefined }, { busy: true, cancel: true, phase: 'converting', said: undefined });
    assert.match(during.said, /读法已改变：打开的文件将在转换结束后重新读取。$/);
    await settled(page);
    const both = await text(page, 'status');
    assert.match(both, /^完成（代码页 936）：结果 12,000,000 个字符/);
    assert.match(both, /已打开 gbk\.txt（4 字节，按 代码页 1252 读）/);
    assert.equal(await field(page, 'text'), 'ÖÐÎÄ');
    await pick(page, 'code-page', 936);
    await settled(page);

    // Ctrl+Z in a field that shows only the start of a paste or a file
    // changes neither the field nor what it stands for.
    const pasted = BIG_LINE.repeat(70000);
    for (const how of ['pasted', 'opened']) {
      await setField(page, 'text', '');
      await page.focus('text');
      await page.type('abc');
      if (how === 'pasted') await pasteAt(page, 'text', pasted, 3);
      else await drop(page, 'text', 'lines.txt', [[BIG_LINE, 70000]]);
      const shown = await field(page, 'text');
      await undo(page, 'text');
      await undo(page, 'text');
      assert.equal(await field(page, 'text'), shown, `${how}: Ctrl+Z`);
      assert.equal(await page.evaluate(() => document.getElementById('text').readOnly), true);
      await press(page, 'encode');
      const whole = how === 'pasted' ? crlf('abc' + pasted) : pasted;
      assert.equal(counted(await text(page, 'status')), numbers(bytesettext(['encode', '--code-page', '936'], whole).out), how);
    }

    // A long paste goes where the caret is: what was typed stays.
    for (const [typed, caret] of [['KEEP-ME ', 8], ['AB', 1]]) {
      await setField(page, 'text', '');
      await page.focus('text');
      await page.type(typed);
      await pasteAt(page, 'text', pasted, caret);
      assert.match(await text(page, 'status'), new RegExp(`字段原有的 ${typed.length} 个字符留在粘贴处的前后`));
      const whole = typed.slice(0, caret) + pasted + typed.slice(caret);
      assert.equal(await field(page, 'text'), lf(whole).slice(0, START_SHOWN));
      await press(page, 'encode');
      assert.equal(counted(await text(page, 'status')), numbers(bytesettext(['encode', '--code-page', '936'], crlf(whole)).out), typed);
    }
    await page.evaluate(() => document.querySelector('#text-partial .release').click());

    // A result typed into is saved with its line breaks as chosen, as
    // UTF-8 and in the code page alike, and so opens again as it was.
    for (const lineBreak of ['crlf', 'lf']) {
      await choose(page, 'line-break', lineBreak);
      await setField(page, 'byte-set', '97,13,10,98');
      await press(page, 'decode');
      await page.focus('decoded-text');
      await page.press('End');
      await page.type('x');
      const expected = [...Buffer.from(lineBreak === 'crlf' ? 'a\r\nbx' : 'a\nbx')];
      for (const encoding of ['utf-8', 'code-page']) {
        await pick(page, 'save-encoding', encoding);
        assert.deepEqual((await lastDownload(page, 'save-decoded-text')).bytes, expected, `${lineBreak}, ${encoding}`);
      }
      const again = path.join(OUT, 'again.txt');
      fs.writeFileSync(again, Buffer.from(expected));
      await openFile(page, 'open-text', again);
      await press(page, 'encode');
      assert.equal(await field(page, 'byte-set'), expected.join(','));
    }
    await pick(page, 'save-encoding', 'utf-8');
    await choose(page, 'line-break', 'crlf');

    // Lone surrogates are named as themselves; a pair is a character.
    const lone = async (codePage) => {
      await choose(page, 'code-page', codePage);
      await page.evaluate(() => {
        const area = document.getElementById('text');
        area.value = `${String.fromCharCode(0xD800)}abc${String.fromCharCode(0xDC00)}x\uD83D\uDE00`;
        area.dispatchEvent(new Event('input', { bubbles: true }));
      });
      await press(page, 'encode');
      return [await field(page, 'byte-set'), await notesOf(page)];
    };
    const named = [1, 5].map((at) => `第 ${at} 个字符 U+${at === 1 ? 'D800' : 'DC00'} 是单独的代理项，不是字符，写作 ?（63）`);
    assert.deepEqual(await lone(936), ['63,97,98,99,63,120,63', [...named,
      '第 7 个字符 U+1F600 在代码页 936 中没有字节，写作 ?（63）']]);
    assert.deepEqual(await lone(65001), ['63,97,98,99,63,120,240,159,152,128', named]);

    // A note's position counts a line break as one character, as the
    // field shows it, whichever way it is written, across the worker's
    // chunks and in a paste whose line breaks are CR LF.
    await choose(page, 'code-page', 936);
    const lines = Math.floor(TEXT_CHUNK / 2) + 10;
    for (const lineBreak of ['crlf', 'lf']) {
      await choose(page, 'line-break', lineBreak);
      const cases = [['\n\n😀', 3], ['a\n\u0000b\n😀', [3, 6]], ['a\n'.repeat(lines) + '😀', 2 * lines + 1]];
      for (const [typed, at] of cases) {
        await setField(page, 'text', typed);
        await press(page, 'encode');
        const where = (await notesOf(page)).map((note) => Number(/^第 (\d+) 个字符/.exec(note)[1]));
        assert.deepEqual(where, [at].flat(), `${lineBreak}: ${JSON.stringify(typed.slice(-8))}`);
      }
      await setField(page, 'text', '');
      await pasteAt(page, 'text', 'x\r\n'.repeat(400000) + '😀', 0);
      await press(page, 'encode');
      assert.deepEqual(await notesOf(page), [`第 ${800001} 个字符 U+1F600 在代码页 936 中没有字节，写作 ?（63）`]);
      await page.evaluate(() => document.querySelector('#text-partial .release').click());
    }
    await choose(page, 'line-break', 'crlf');

    // Copying a 60 MB result: the page answers all the while.
    await drop(page, 'text', 'x.txt', [['x', 15000000]]);
    await press(page, 'encode');
    const copying = await page.evaluate(async () => {
      let last = performance.now();
      let longest = 0;
      const probe = setInterval(() => {
        const now = performance.now();
        longest = Math.max(longest, now - last);
        last = now;
      }, 10);
      document.getElementById('status').textContent = '';
      document.getElementById('copy-byte-set').click();
      while (!/^(已复制|复制失败)/.test(document.getElementById('status').textContent)) {
        await new Promise((resolve) => setTimeout(resolve, 10));
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
      clearInterval(probe);
      return { longest, said: document.getElementById('status').textContent };
    });
    console.log(`copying 60 MB: the page's longest wait ${copying.longest.toFixed(0)} ms; ${copying.said}`);
    assert.ok(copying.longest < 1000, `the page stopped answering for ${copying.longest} ms`);
    if (!(engine === 'webkit' && copying.said.startsWith('复制失败'))) assert.equal(copying.said, '已复制 59,999,999 个字符。');
    await setField(page, 'text', '');
    await press(page, 'encode');

    // Words: counts grouped as the others, and nothing of the browser's
    // English.
    await setField(page, 'byte-set', 'x,'.repeat(1500));
    await press(page, 'decode');
    assert.match(await text(page, 'status'), /有 1,500 个片段没有读作一个字节/);
    assert.equal((await notesOf(page)).at(-1), '……另有 1,400 处');
    await recordCopies(page, { refuseApi: true, refuseCommand: true });
    await page.evaluate(() => { document.getElementById('status').textContent = ''; });
    await page.click('copy-decoded-text');
    await page.waitFor(() => document.getElementById('status').textContent !== '');
    assert.equal(await text(page, 'status'),
      '复制失败：浏览器没有让这个页面使用剪贴板（浏览器不允许这样做）；剪贴板没有改变。可以“保存”为文件。');
    await noErrors(page);
    await page.close();

    await faultCases(browser);
  }, { downloads: true });

  // ---- Random sequences.
  //
  // A seeded walk through what a user may do, in any order and at any
  // speed: type, paste a long text, open a file, change or delete it on
  // disk, switch the code page, the reading of files and the line breaks,
  // Encode, Decode, Esc, 取消, copy, save, Ctrl+Z, let go of a field, wait.
  // After every step: no uncaught error; the page answers within a second;
  // every conversion that says 完成 gave what bytesettext gives for the
  // whole of what its field stood for when it was started (a text the code
  // page cannot carry, which bytesettext refuses, is not compared). At the
  // end "abc" still encodes to 97,98,99. PLIMSETT_SEQUENCE_STEPS steps
  // (300 by default), from PLIMSETT_SEQUENCE_SEED or a new seed, printed.

  function random(seed) {
    let a = seed >>> 0;
    const next = () => {
      a = (a + 0x6D2B79F5) >>> 0;
      let t = a;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    const below = (n) => Math.floor(next() * n);
    return { below, pick: (list) => list[below(list.length)] };
  }

  // The page's conversions as they end, seen where their status is set:
  // the status and what the result field then stands for, by the number of
  // the conversion started.
  function watchConversions() {
    window.finished = [];
    window.started = [];
    let recorded = -1;
    new MutationObserver(() => {
      const said = document.getElementById('status').textContent;
      const number = window.started.length - 1;
      if (!said.startsWith('完成') || number <= recorded) return;
      recorded = number;
      window.finished.push({ number, said, source: state.sources.get(document.getElementById(window.started[number].to)) });
    }).observe(document.getElementById('status'), { childList: true, characterData: true, subtree: true });
    // Every status shown.
    window.statuses = [];
    new MutationObserver(() => window.statuses.push(document.getElementById('status').textContent))
      .observe(document.getElementById('status'), { childList: true, characterData: true, subtree: true });
    // What is saved is only counted.
    window.saved = 0;
    HTMLAnchorElement.prototype.click = function () { if (this.download) window.saved += 1; };
  }

  // Clicks Encode or Decode; what the field stood for at that moment.
  // While files are read, a click waits for them (the page converts when
  // they are read, and what it takes is known only then): null.
  function startFromPage(decode) {
    const from = document.getElementById(decode ? 'byte-set' : 'text');
    const source = state.sources.get(from);
    if (document.documentElement.dataset.phase === 'reading') return null;
    const idle = document.documentElement.dataset.phase === 'idle';
    document.getElementById(decode ? 'decode' : 'encode').click();
    const taken = {
      idle, kind: source.kind, value: from.value, name: source.name, encoding: source.encoding,
      length: source.length, codePage: document.getElementById('code-page').value,
      crlf: document.getElementById('line-break').value === 'crlf', said: document.getElementById('status').textContent,
    };
    if (idle) {
      window.started.push({ to: decode ? 'decoded-text' : 'byte-set', source });
      taken.number = window.started.length - 1;
    }
    return taken;
  }

  groups.sequences = () => withBrowser(async (browser) => {
    fs.mkdirSync(OUT, { recursive: true });
    const seed = Number(process.env.PLIMSETT_SEQUENCE_SEED || Math.floor(Math.random() * 2 ** 31));
    const steps = Number(process.env.PLIMSETT_SEQUENCE_STEPS || 300);
    console.log(`sequences: seed ${seed}, ${steps} steps (PLIMSETT_SEQUENCE_SEED=${seed} repeats them)`);
    const r = random(seed);
    const page = await openPage(browser);
    await page.evaluate(watchConversions);
    if (engine === 'chromium') {
      await page.page.browserContext().overridePermissions('file://', ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    }
    const files = new Map();   // name -> {file, bytes as opened, gone}
    const pasted = new Map();  // field id -> the whole text its last long paste made
    const pending = new Map(); // conversions started, by number: what their field stood for
    let checked = 0;
    let skipped = 0;
    const history = [];
    let fileNumber = 0;

    const FIELDS = ['text', 'byte-set', 'decoded-text'];
    const typedFor = { text: ['abc', '中文', ' ', 'Plimsett，', '\n', 'x'], 'byte-set': ['97,', '98,', '214,208,', '13,10,', '65'], 'decoded-text': ['xyz', '\n'] };
    const readOnly = (id) => page.evaluate((fieldId) => document.getElementById(fieldId).readOnly, id);

    function newFile(into) {
      const name = `f${++fileNumber}.txt`;
      const file = path.join(OUT, name);
      // A field lays out again at each key what it shows whole (up to a
      // mebibyte): the results are kept short or made long enough to be
      // shown by their start, so that typing stays quick.
      const times = r.pick([1, 3, 200, 2000, 40000]);
      const content = into === 'byte-set' ? '97,98,214,208,13,10,'.repeat(Math.min(times, 2000))
        : r.pick(['abc 中文字节集 123\r\n', 'Plimsett，全角１２３\n', 'x']).repeat(times);
      fs.writeFileSync(file, content);
      files.set(name, { file, bytes: fs.readFileSync(file), gone: false });
      return file;
    }

    // What bytesettext makes of the text a conversion started from, or null
    // where the test cannot say (bytesettext refuses it, or the page holds
    // it in a form only the page knows).
    async function expected(start) {
      const mode = start.to === 'byte-set' ? 'encode' : 'decode';
      let input;
      if (start.kind === 'typed') input = Buffer.from(mode === 'encode' && start.crlf ? start.value.replace(/\n/g, '\r\n') : start.value);
      else if (start.kind === 'pasted') {
        const whole = pasted.get(mode === 'encode' ? 'text' : 'byte-set');
        assert.equal(start.length, whole.length, 'the paste held whole, with what the field held around it');
        input = Buffer.from(mode === 'encode' && start.crlf ? crlf(whole) : lf(whole));
      } else if (start.kind === 'opened') {
        input = files.get(start.name).bytes;
        if (start.encoding === 'code-page' && mode === 'encode') return Buffer.from(Array.from(input).join(','));
        if (start.encoding !== 'utf-8' && start.encoding !== 'code-page') return null;
      } else if (start.kind === 'result' || start.kind === 'kept') {
        input = Buffer.from(start.whole);
      } else {
        return null;
      }
      const made = bytesettext([mode, '--code-page', start.codePage], input);
      return made.status === 0 ? made.out : null;
    }

    async function check(step) {
      const errors = (await page.errors()).filter((error) => !/^Error: Content-Security-Policy/.test(error));
      assert.deepEqual(errors, [], 'an uncaught error');
      const asked = Date.now();
      await page.evaluate(() => document.documentElement.dataset.phase);
      const answered = Date.now() - asked;
      assert.ok(answered < 1000, `the page took ${answered} ms to answer`);
      const ended = await page.evaluate(async () => {
        const taken = window.finished.splice(0);
        const out = [];
        for (const { number, said, source } of taken) {
          out.push({ number, said, whole: await (source.kind === 'kept' ? source.blob.text() : source.text) });
        }
        return out;
      });
      for (const end of ended) {
        const start = pending.get(end.number);
        pending.delete(end.number);
        assert.ok(start, `a conversion ended that was not started: ${end.said}`);
        const want = await expected(start);
        if (want === null) {
          ++skipped;
          continue;
        }
        const got = start.to === 'byte-set' ? Buffer.from(end.whole, 'latin1') : Buffer.from(end.whole, 'utf8');
        assert.ok(got.equals(want), `step ${step}: ${end.said}: the result is not bytesettext's for the ${start.kind} source `
          + `(${got.length} bytes against ${want.length})`);
        ++checked;
      }
    }

    const actions = [
      [8, 'type', async () => {
        const id = r.pick(FIELDS);
        await page.focus(id);
        await page.press('End');
        await page.type(r.pick(typedFor[id]));
        return id;
      }],
      [3, 'paste', async () => {
        const id = r.pick(['text', 'byte-set']);
        if (await readOnly(id)) return `${id} is read only`;
        const value = await field(page, id);
        const long = id === 'text' ? BIG_LINE.repeat(r.pick([30000, 40000])) : `${' '.repeat(40)}97,${' '.repeat(40)}214,208,`.repeat(12000);
        await pasteAt(page, id, long, value.length);
        pasted.set(id, value + long);
        return id;
      }],
      [4, 'open', async () => {
        const id = r.pick(['open-text', 'open-byte-set']);
        const file = newFile(id === 'open-text' ? 'text' : 'byte-set');
        if (page.page) {
          // The button's own click, then the file handed to the input as
          // the browser's chooser hands it: a click sent at the button's
          // place may miss it while the notes above it change.
          await page.evaluate((button) => document.getElementById(button).click(), id);
          await (await page.page.$('#open-file')).uploadFile(file);
        } else {
          await page.upload(id, file);
        }
        await new Promise((resolve) => setTimeout(resolve, 50));
        await page.waitFor(() => document.documentElement.dataset.phase !== 'reading');
        return path.basename(file);
      }],
      [2, 'change a file', async () => {
        // Mostly one that a field stands for.
        const held = await page.evaluate(() => [...state.sources.values()].map((source) => source.name).filter(Boolean));
        const present = [...files.entries()].filter(([name, f]) => !f.gone && (held.includes(name) || r.below(4) === 0));
        if (present.length === 0) return 'none';
        const [name, f] = r.pick(present);
        if (r.below(3) === 0) fs.rmSync(f.file);
        else fs.writeFileSync(f.file, Buffer.concat([Buffer.from('changed '), f.bytes.subarray(r.below(2) * 8)]));
        f.gone = true;
        return name;
      }],
      [3, 'code page', async () => { const v = r.pick(['936', '1252', '65001']); await pick(page, 'code-page', v); return v; }],
      [2, 'reading', async () => { const v = r.pick(['auto', 'utf-8', 'code-page']); await pick(page, 'file-encoding', v); return v; }],
      [1, 'line breaks', async () => { const v = r.pick(['crlf', 'lf']); await pick(page, 'line-break', v); return v; }],
      [6, 'convert', async () => {
        const decode = r.below(2) === 1;
        let start = await page.evaluate(startFromPage, decode);
        while (start === null) {
          await page.waitFor(() => document.documentElement.dataset.phase !== 'reading');
          start = await page.evaluate(startFromPage, decode);
        }
        if (!start.idle) {
          assert.match(start.said, /请稍候或取消|页面正在启动/, 'a click while something runs is refused in words');
          return `${decode ? 'decode' : 'encode'} refused`;
        }
        start.to = decode ? 'decoded-text' : 'byte-set';
        if (start.kind === 'result' || start.kind === 'kept') {
          start.whole = await page.evaluate(async (n) => {
            const source = window.started[n].source;
            return source.kind === 'kept' ? source.blob.text() : source.text;
          }, start.number);
        }
        pending.set(start.number, start);
        return `${decode ? 'decode' : 'encode'} from ${start.kind}`;
      }],
      [2, 'Esc', async () => { await page.press('Escape'); }],
      [2, 'cancel', async () => { await page.evaluate(() => document.getElementById('cancel').click()); }],
      [2, 'copy', async () => {
        // Until the copy has ended, as a paste after it would otherwise race
        // it for the clipboard.
        const id = r.pick(['copy-byte-set', 'copy-decoded-text']);
        const before = await page.evaluate(() => window.statuses.length);
        await page.click(id);
        await page.waitFor((n) => window.statuses.slice(n).some((said) => /已复制|复制失败|没有复制|不便复制/.test(said)), before);
        return id;
      }],
      [2, 'save', async () => { const id = r.pick(['save-byte-set', 'save-decoded-text']); await page.click(id); return id; }],
      [2, 'save as', async () => { const v = r.pick(['utf-8', 'code-page']); await pick(page, 'save-encoding', v); return v; }],
      [2, 'Ctrl+Z', async () => { const id = r.pick(FIELDS); await undo(page, id); return id; }],
      [2, 'let go', async () => {
        const id = r.pick(FIELDS);
        await page.evaluate((fieldId) => document.querySelector(`#${fieldId}-partial .release`)?.click(), id);
        return id;
      }],
      [6, 'wait', async () => { const ms = r.pick([0, 10, 50, 200, 500]); await new Promise((resolve) => setTimeout(resolve, ms)); return `${ms} ms`; }],
    ];
    const total = actions.reduce((sum, [weight]) => sum + weight, 0);
    const nextAction = () => {
      let at = r.below(total);
      for (const action of actions) {
        if (at < action[0]) return action;
        at -= action[0];
      }
      return actions[0];
    };

    try {
      for (let step = 1; step <= steps; ++step) {
        const [, name, act] = nextAction();
        const began = Date.now();
        const said = await act();
        history.push(`${step} ${name}${said ? ` (${said})` : ''}, ${Date.now() - began} ms`);
        if (process.env.PLIMSETT_SEQUENCE_TRACE) console.log(history[history.length - 1]);
        await check(step);
      }
      // Whatever ran ends, and the page still converts.
      for (let waited = 0; (await phase(page)) !== 'idle'; waited += 100) {
        assert.ok(waited < 120000, `still ${await phase(page)} two minutes after the last step`);
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      await check('end');
      await choose(page, 'code-page', 936);
      await setField(page, 'text', 'abc');
      await press(page, 'encode');
      assert.equal(await field(page, 'byte-set'), '97,98,99');
      await noErrors(page);
    } catch (error) {
      console.log(history.slice(-25).join('\n'));
      error.message = `seed ${seed} (PLIMSETT_SEQUENCE_SEED=${seed}): ${error.message}`;
      throw error;
    }
    const cancelled = history.filter((line) => /Esc|cancel/.test(line)).length;
    console.log(`sequences: ${steps} steps, ${checked} conversions compared with bytesettext, `
      + `${skipped} not comparable, ${cancelled} Esc or 取消; seed ${seed}`);
  });

  return groups;
};
