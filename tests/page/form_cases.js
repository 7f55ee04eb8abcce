'use strict';
// The group `forms`: the forms that programs print bytes in, beside the
// byte-set text. The chooser and its help come from the module; the choice
// is remembered and kept in the address; each form writes and reads a
// text of every code page, and every byte from 1 to 255; a decode in
// decimal of pieces that look like another form says so, and its button
// reads the field in that form without decimal's result changing by
// itself; and, where tests/forms/oracles.py is in the tree, what Java,
// Python and xxd print reads back to its text and is what the page writes.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

// The bytes in each form, as the programs this form is for print them
// (Java's signed bytes, a hex dump, a C array, a C string): what the page
// must write.
const WRITTEN = {
  decimal: (bytes) => bytes.join(','),
  signed: (bytes) => bytes.map((b) => (b > 127 ? b - 256 : b)).join(','),
  hex: (bytes) => bytes.map((b) => b.toString(16).padStart(2, '0')).join(' '),
  '0x': (bytes) => bytes.map((b) => `0x${b.toString(16).padStart(2, '0')}`).join(', '),
  escape: (bytes) => bytes.map((b) => `\\x${b.toString(16).padStart(2, '0')}`).join(''),
};
const FORMS = Object.keys(WRITTEN);
// The bytes in what Java (signed), Python and xxd (hex) and Python's bytes
// literals (escape) print.
const PRINTED = {
  signed: (printed) => printed.match(/-?\d+/g).map((n) => (Number(n) + 256) % 256),
  hex: (printed) => printed.match(/[0-9a-f]{2}/gi).map((pair) => parseInt(pair, 16)),
  escape: (printed) => Array.from(printed.matchAll(/\\x([0-9a-f]{2})/gi), (match) => parseInt(match[1], 16)),
};

// A character of each script; each code page's text is those it holds.
const CANDIDATES = ['é', 'ß', 'Ω', 'Ж', 'ก', 'ש', 'ع', 'ă', 'ő', 'ğ', 'ų', 'ư', '中', '文', '日', '本', '한', '국', '€', '𠀀', '😀'];

module.exports = (h) => {
  const { engine, OUT, field, text, pick, choose, setField, press, openFile, noErrors, withBrowser, openPage, loadAfresh, bytesettext,
    PAGE_URL } = h;
  const lf = (s) => s.replace(/\r\n?/g, '\n');
  // A result's exact text, as the page holds it (a field makes a lone CR a
  // line break).
  const result = (page) => page.evaluate(() => state.fields['decoded-text'].source.text);
  const chosen = (page) => page.evaluate(() => document.getElementById('form').value);
  const hint = (page) => page.evaluate(() => {
    const element = document.getElementById('form-hint');
    return element.hidden ? null : { text: element.textContent, form: element.querySelector('button').dataset.form };
  });
  const notes = (page) => page.evaluate(() => Array.from(document.querySelectorAll('#notes li'), (item) => item.textContent));

  // `value` typed into field `from` and converted by `button` in the code
  // page and form: the field it writes.
  async function converted(page, { codePage, form, from, value, button, to }) {
    await choose(page, 'code-page', codePage);
    await choose(page, 'form', form);
    await setField(page, from, value);
    await press(page, button);
    return field(page, to);
  }
  const encode = (page, codePage, form, value) => converted(page, { codePage, form, from: 'text', value, button: 'encode', to: 'byte-set' });
  const decode = (page, codePage, form, value) => converted(page, { codePage, form, from: 'byte-set', value, button: 'decode', to: 'decoded-text' });

  // What bytesettext (the native build's) makes of `source` in code page
  // `codePage`: its bytes, or null where the code page does not hold it.
  function bytesOf(source, codePage) {
    const done = bytesettext(['encode', '--code-page', String(codePage)], Buffer.from(source));
    return done.status === 0 ? done.out.toString().trim().split(',').filter(Boolean).map(Number) : null;
  }

  async function chooser(browser) {
    let page = await openPage(browser);
    // The names, examples and words of the module's table, in its order,
    // decimal first and chosen.
    const offered = await page.evaluate(() => state.forms);
    assert.deepEqual(offered.map((form) => form.name), FORMS);
    assert.equal(await chosen(page), 'decimal');
    const options = await page.evaluate(() => Array.from(document.querySelectorAll('#form option'), (option) => [option.value, option.textContent]));
    assert.deepEqual(options, offered.map(({ name, example }) => [name, `${name}（${example}）`]));
    // The examples are what each form writes for 中 in 936.
    for (const { name, example } of offered) assert.equal(example, WRITTEN[name]([0xD6, 0xD0]), name);
    // The help says what each writes and reads, in the module's words.
    const help = await page.evaluate(() => Array.from(document.querySelectorAll('#form-help dd'), (item) => item.textContent));
    assert.deepEqual(help, offered.map(({ writes, reads }) => `写作：${writes}。还读：${reads}。`));
    assert.match(await page.evaluate(() => document.querySelector('.about').textContent), /-42[^。]*四个字节[\s\S]*signed 形式读/);

    // Remembered in the browser and kept in the address; the address wins.
    await pick(page, 'form', 'hex');
    assert.match(await page.evaluate(() => location.hash), /(^#|&)form=hex(&|$)/);
    page = await loadAfresh(browser, page, PAGE_URL);
    assert.equal(await chosen(page), 'hex');
    page = await loadAfresh(browser, page, `${PAGE_URL}#cp=932&form=signed`);
    assert.equal(await chosen(page), 'signed');
    assert.equal(await field(page, 'code-page'), '932');
    await page.evaluate(() => { location.hash = 'form=0x'; });
    await page.waitFor(() => document.getElementById('form').value === '0x');
    // A name the module does not offer is not taken.
    page = await loadAfresh(browser, page, `${PAGE_URL}#form=octal`);
    assert.equal(await chosen(page), 'hex');
    await pick(page, 'form', 'decimal');
    await noErrors(page);
    return page;
  }

  // Every byte from 1 to 255 in each form, both ways. The page takes bytes
  // as they are in a file opened in the code page; and 437, whose 255 bytes
  // are each a character of their own, carries them into a text.
  async function everyByte(page) {
    const bytes = Array.from({ length: 255 }, (_, i) => i + 1);
    fs.mkdirSync(OUT, { recursive: true });
    const file = path.join(OUT, 'every-byte.txt');
    fs.writeFileSync(file, Buffer.from(bytes));
    await decode(page, 437, 'decimal', bytes.join(','));
    assert.deepEqual(await notes(page), []);
    const source = await result(page);
    assert.equal([...source].length, 255);
    await choose(page, 'file-encoding', 'code-page');
    await openFile(page, 'open-text', file);
    for (const form of FORMS) {
      await choose(page, 'form', form);
      await press(page, 'encode');
      const written = await field(page, 'byte-set');
      assert.equal(written, WRITTEN[form](bytes), `${form}: every byte written`);
      await press(page, 'decode');
      assert.equal(await result(page), source, `${form}: every byte read back`);
      assert.deepEqual(await notes(page), [], `${form}: nothing named`);
    }
    await choose(page, 'file-encoding', 'auto');
  }

  // A text of every code page in every form: written as the form writes
  // its bytes (bytesettext's, for the code page), and read back to it.
  async function everyCodePage(page) {
    const codePages = await page.evaluate(() => state.codePages.map(({ number }) => number));
    const listed = bytesettext(['--list-code-pages'], '').out.toString().split('\n').filter(Boolean);
    assert.deepEqual(codePages, listed.map((line) => Number(line.split(' ')[0])), 'every code page bytesettext takes');
    for (const codePage of codePages) {
      const held = CANDIDATES.filter((c) => bytesOf(c, codePage) !== null);
      const source = `Az09 ~${held.join('')}`;
      const bytes = bytesOf(source, codePage);
      assert.ok(bytes, `${codePage}: its text`);
      for (const form of FORMS) {
        const written = await encode(page, codePage, form, source);
        assert.equal(written, WRITTEN[form](bytes), `${codePage} ${form}: written`);
        assert.equal(await decode(page, codePage, form, written), source, `${codePage} ${form}: read back`);
      }
    }
  }

  // What each form reads besides what it writes, and what it names.
  async function reading(page) {
    const cases = [
      ['signed', '[-42, -48, -50, -60]', '中文', []],
      ['signed', '-42,-48,x,-129,0', '中', ['第 9 个字符起的片段 “x”不是 signed 形式的字节，不产生字节',
        '第 11 个字符起的片段 “-129”超出一个字节，不产生字节', '第 16 个字符起的片段 “0”是 0，即零字节，文本中不能有零，不产生字节']],
      ['hex', 'D6D0:ce,c4', '中文', []],
      ['hex', 'd6 d0 zz 00', '中', ['第 7 个字符起的片段 “zz”不是 hex 形式的字节，不产生字节',
        '第 10 个字符起的片段 “00”是 0，即零字节，文本中不能有零，不产生字节']],
      ['0x', '{0xD6, 0xd0,}', '中', []],
      ['0x', '0xd6, 0xd0, 0x1FF', '中', ['第 12 个字符起的片段 “ 0x1FF”超出一个字节，不产生字节']],
      ['escape', "b'\\xd6\\xd0'", '中', []],
      ['escape', '\\xd6\\xd0abc', '\uFFFD', ['第 5 个字符起的片段 “\\xd0abc”在字节之后还有别的内容，不产生字节']],
    ];
    for (const [form, written, expected, named] of cases) {
      const got = await decode(page, 936, form, written);
      assert.equal(got.replace(/\uFFFD/g, '?'), expected.replace(/\uFFFD/g, '?'), `${form} ${written}`);
      assert.deepEqual((await notes(page)).filter((note) => !note.startsWith('所得字节')), named, `${form} ${written}`);
      assert.equal(await hint(page), null, `${form} ${written}: no hint outside decimal`);
    }
    assert.match(await text(page, 'status'), /^完成（代码页 936，escape 形式）/);
    // The other separators are decimal's alone.
    await page.evaluate(() => { if (!document.getElementById('more-separators').checked) document.getElementById('more-separators').click(); });
    assert.equal(await decode(page, 936, 'hex', 'd6 d0'), '中');
    assert.deepEqual(await notes(page), []);
    await page.evaluate(() => document.getElementById('more-separators').click());
  }

  // Java's bytes pasted into decimal: its reading stays the byte-set
  // text's, and the hint leads to signed.
  async function hinted(page) {
    const java = '[-42, -48, -50, -60]';
    const decimal = await decode(page, 936, 'decimal', java);
    const before = await notes(page);
    // The byte-set text's rule: -48 is the four bytes of a 32-bit number.
    assert.ok(before.includes('第 1 个字符起的片段 “[-42”没有数，不产生字节'), before.join('\n'));
    assert.ok(before.includes('第 6 个字符起的片段 “ -48”的数不在 1～255 之内，读作字节 D0 FF FF FF'), before.join('\n'));
    const said = await hint(page);
    assert.ok(said, 'the hint');
    assert.equal(said.form, 'signed');
    assert.match(said.text, /signed/);
    // Nothing else changed: not the form, not the result, not the notes.
    assert.equal(await chosen(page), 'decimal');
    await press(page, 'decode');
    assert.equal(await field(page, 'decoded-text'), decimal);
    assert.deepEqual(await notes(page), before);
    // Its button: signed chosen, and the field read in it.
    await page.click('read-as-form');
    await page.waitFor(() => document.getElementById('busy').hidden && document.getElementById('decoded-text').value === '中文');
    assert.equal(await chosen(page), 'signed');
    assert.equal(await hint(page), null);
    assert.deepEqual(await notes(page), []);
    for (const [written, form] of [['0xd6,0xd0', '0x'], ['d6 d0 ce', 'hex'], ['\\xd6\\xd0', 'escape'], ['-42,300', null], ['97,98', null]]) {
      await decode(page, 936, 'decimal', written);
      const got = await hint(page);
      assert.equal(got && got.form, form, written);
    }
  }

  // What Java, Python and xxd print (tests/forms/oracles.py --json), read
  // back in the page and written by it.
  async function oracles(page) {
    await choose(page, 'line-break', 'lf');
    const script = path.join(__dirname, '..', 'forms', 'oracles.py');
    if (!fs.existsSync(script)) {
      console.log('forms: oracles: skipped: tests/forms/oracles.py is not in the tree');
      return;
    }
    const done = spawnSync('python3', [script, '--json'], { maxBuffer: 1 << 26 });
    assert.equal(done.status, 0, String(done.stderr));
    const rows = JSON.parse(done.stdout.toString());
    for (const tool of ['java', 'python', 'xxd']) {
      if (!rows.some((row) => String(row.tool).toLowerCase().startsWith(tool))) console.log(`forms: oracles: ${tool}: skipped: no rows of it (the tool is not on this machine)`);
    }
    for (const row of rows) {
      const what = `${row.tool} ${row.form} ${row.code_page} ${JSON.stringify(row.text)}`;
      await decode(page, row.code_page, row.form, row.printed);
      assert.equal(await result(page), row.text, `${what}: read back`);
      assert.deepEqual(await notes(page), [], `${what}: nothing named`);
      const written = await encode(page, row.code_page, row.form, row.text);
      // The bytes the tool printed, read here on their own, are those the page wrote.
      const bytes = bytesOf(row.text, row.code_page);
      assert.deepEqual(PRINTED[row.form](row.printed), bytes, `${what}: the bytes printed`);
      assert.equal(written, WRITTEN[row.form](bytes), `${what}: the same bytes`);
    }
    console.log(`forms: oracles: ${rows.length} rows`);
    await choose(page, 'line-break', 'crlf');
  }

  return () => withBrowser(async (browser) => {
    const page = await chooser(browser);
    await everyByte(page);
    await reading(page);
    await hinted(page);
    await everyCodePage(page);
    await oracles(page);
    await noErrors(page);
    console.log(`forms: ${engine}: done`);
  });
};
