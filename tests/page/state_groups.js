'use strict';
// The page as one state: the groups of page_test.js that drive it in
// orders nobody planned.
//   faults     each way the page was once seen to go dead, hang, convert
//              less than it showed or say too little, as a case; then the
//              cases of fault_cases.js, each in a page of its own
//   sequences  seeded random sequences of a user's actions, taken from the
//              page's table of phases and events, which also says what each
//              step must do (sequences.js)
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
    // Said after what runs, where something does.
    await page.waitFor(() => document.getElementById('status').textContent.includes('已粘贴'));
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
      const began = performance.now();
      let last = began;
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
      return { longest, total: performance.now() - began, said: document.getElementById('status').textContent };
    });
    console.log(`copying 60 MB: the page's longest wait ${copying.longest.toFixed(0)} of ${copying.total.toFixed(0)} ms; ${copying.said}`);
    // A copy done in one piece holds the page for as long as the whole copy;
    // in slices, for one slice. A loaded machine stretches both alike, so
    // the longest wait is held against the copy's own length, not a clock.
    assert.ok(copying.longest < Math.max(1000, copying.total / 2),
              `the page stopped answering for ${copying.longest} of the copy's ${copying.total} ms`);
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

  groups.sequences = require('./sequences')({ ...h, undo, pasteAt, BIG_LINE });

  return groups;
};
