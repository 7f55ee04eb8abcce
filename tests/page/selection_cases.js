'use strict';
// The group `selection`: which character gave which bytes. After a
// conversion, a selection in one field selects in the other what it gave or
// came from, and the line under the fields says each character, its code
// point and its bytes, or the piece not taken and why. A table of cases,
// each taken both ways, then the caret alone, the keyboard, a note
// clicked, and a field that shows only the start of a long result.
const assert = require('node:assert/strict');

module.exports = (h) => {
  const { field, choose, setField, press, noErrors, withBrowser, openPage } = h;

  // Selects [start, end) of field `id` as a user leaves it: the focus
  // there, then a key (Shift alone) that moves nothing.
  async function selectIn(page, id, start, end) {
    await page.focus(id);
    await page.evaluate((fieldId, a, b) => document.getElementById(fieldId).setSelectionRange(a, b), id, start, end);
    await page.press('Shift');
  }
  // What field `id` has selected, what is marked over it (a field shows
  // its selection only while it has the focus; null where nothing is), and
  // the line under the fields.
  const selected = (page, id) => page.evaluate((fieldId) => {
    const area = document.getElementById(fieldId);
    const line = document.getElementById('selection');
    const mark = document.getElementById(`${fieldId}-mark`);
    const marked = mark.hidden ? null : mark.querySelector('mark');
    // Where the mark is drawn: within the field's own box.
    const box = area.getBoundingClientRect();
    const at = marked && marked.getBoundingClientRect();
    return {
      text: area.value.slice(area.selectionStart, area.selectionEnd), start: area.selectionStart,
      line: line.hidden ? '' : line.textContent, marked: marked && marked.textContent,
      within: !at || (at.top >= box.top && at.bottom <= box.bottom && at.left >= box.left && at.right <= box.right),
    };
  }, id);

  // [what, code page, field converted from, its text, line breaks, what is
  // selected there ([start, end)), what that selects in the other field
  // (its text, at), the line saying]. Each is also taken back: selecting
  // what it selects selects the same in the first field, where `back`.
  const CASES = [
    ['ASCII', 936, 'text', 'abc', 'crlf', [1, 2], ['98', 3], 'b U+0062：62（98）'],
    ['ASCII, the other way', 936, 'text', 'abc', 'crlf', [2, 3], ['99', 6], 'c U+0063：63（99）'],
    ['936, two bytes', 936, 'text', '中文', 'crlf', [1, 2], ['206,196', 8], '文 U+6587：CE C4（206,196）'],
    ['54936, four bytes past the plane', 54936, 'text', 'a𠀀b', 'crlf', [1, 3], ['149,50,130,54', 3], '𠀀 U+20000：95 32 82 36（149,50,130,54）'],
    ['54936, four bytes in the plane', 54936, 'text', '\u0080x', 'crlf', [0, 1], ['129,48,129,48', 0], 'U+0080：81 30 81 30（129,48,129,48）'],
    ['an emoji that 936 lacks', 936, 'text', 'a😀b', 'crlf', [1, 3], ['63', 3], '😀 U+1F600：代码页 936 中没有，写作 ?（63）'],
    ['an emoji in UTF-8', 65001, 'text', 'a😀b', 'crlf', [1, 3], ['240,159,152,128', 3], '😀 U+1F600：F0 9F 98 80（240,159,152,128）'],
    ['a zero, left out', 936, 'text', 'a\u0000b', 'crlf', [1, 2], ['', 3], 'U+0000：略去，文本中不能有零', false],
    ['a lone surrogate', 936, 'text', '\uD800x', 'crlf', [0, 1], ['63', 0], 'U+D800：单独的代理项，写作 ?（63）'],
    ['a line break written CR LF', 936, 'text', 'a\nb', 'crlf', [1, 2], ['13,10', 3], '\\n U+000A：0D 0A（13,10）'],
    ['a line break written LF', 936, 'text', 'a\nb', 'lf', [1, 2], ['10', 3], '\\n U+000A：0A（10）'],
    ['decoded: one number of a two-byte character', 936, 'byte-set', '97,214,208', 'crlf', [4, 7], ['中', 1], '中 U+4E2D：D6 D0（214,208）', false],
    ['decoded: a two-byte character', 936, 'byte-set', '97,214,208', 'crlf', [3, 10], ['中', 1], '中 U+4E2D：D6 D0（214,208）'],
    ['decoded: four bytes of 54936', 54936, 'byte-set', '149,50,130,54,97', 'crlf', [0, 13], ['𠀀', 0], '𠀀 U+20000：95 32 82 36（149,50,130,54）'],
    ['decoded: CR LF, one line break in the field', 936, 'byte-set', '97,13,10,98', 'crlf', [3, 8], ['\n', 1], '\\r\\n U+000D U+000A：0D 0A（13,10）'],
    ['decoded: a piece that gives four bytes', 936, 'byte-set', '97,-1', 'crlf', [3, 5], ['\uFFFD'.repeat(4), 1], '第 4 个字符起的片段 “-1”的数不在 1～255 之内，读作字节 FF FF FF FF', false],
    ['decoded: a piece dropped', 936, 'byte-set', '97,hello,98', 'crlf', [3, 8], ['', 1], '第 4 个字符起的片段 “hello”没有数，不产生字节', false],
    ['decoded: the number after a piece dropped', 936, 'byte-set', '97,hello,98', 'crlf', [9, 11], ['b', 1], 'b U+0062：62（98）'],
    // In 1252 é is one byte from 80 up, which the lenient reading takes
    // with the byte after it, the comma: one piece.
    ['decoded: a comma that is the second byte of a character', 1252, 'byte-set', '97,é,98', 'crlf', [5, 7], ['', 1], '第 4 个字符起的片段 “é,98”没有数，不产生字节', false],
    ['decoded: bytes that are no character', 936, 'byte-set', '129,255,97', 'crlf', [0, 7], ['\uFFFD', 0], 'U+FFFD：81 FF（129,255）不是代码页 936 的字符'],
    // Past the hundred notes that the module keeps of one reading.
    ['decoded: after 150 bytes that are no character', 936, 'byte-set', '129,255,'.repeat(150) + '97', 'crlf', [1200, 1202], ['a', 150], 'a U+0061：61（97）'],
    ['decoded: the 120th of them', 936, 'byte-set', '129,255,'.repeat(150) + '97', 'crlf', [952, 959], ['\uFFFD', 119], 'U+FFFD：81 FF（129,255）不是代码页 936 的字符'],
    // Runs of plain pieces, then one that is not.
    ['decoded: a piece after a hundred plain ones', 936, 'byte-set', '97,'.repeat(100) + 'x,98', 'crlf', [302, 304], ['b', 100], 'b U+0062：62（98）'],
  ];
  // The same in the forms other than decimal, whose bytes are written
  // otherwise and whose pieces are cut otherwise: [what, form, code page,
  // field converted from, its text, selected there, selected in the other
  // field, the line, taken back].
  const FORM_CASES = [
    ['hex', 'hex', 936, 'text', '中文', [1, 2], ['ce c4', 6], '文 U+6587：CE C4（206,196）'],
    ['0x', '0x', 936, 'text', 'abc', [1, 2], ['0x62', 6], 'b U+0062：62（98）'],
    ['escape', 'escape', 936, 'text', 'a中', [1, 2], ['\\xd6\\xd0', 4], '中 U+4E2D：D6 D0（214,208）'],
    ['signed', 'signed', 936, 'text', 'a中', [1, 2], ['-42,-48', 3], '中 U+4E2D：D6 D0（214,208）'],
    ['decoded: hex without separators', 'hex', 936, 'byte-set', 'd6d0 61', [0, 4], ['中', 0], '中 U+4E2D：D6 D0（214,208）'],
    ['decoded: a hex byte', 'hex', 936, 'byte-set', 'd6d0 61', [5, 7], ['a', 1], 'a U+0061：61（97）'],
    ['decoded: a piece 0x names', '0x', 936, 'byte-set', '0x61, 0xzz, 0x62', [6, 10], ['', 1], '第 6 个字符起的片段 “ 0xzz”不是 0x 形式的字节，不产生字节', false],
    ['decoded: one escape of a character', 'escape', 936, 'byte-set', '\\x61\\xd6\\xd0', [4, 8], ['中', 1], '中 U+4E2D：D6 D0（214,208）', false],
    ['decoded: Java\'s bytes', 'signed', 936, 'byte-set', '[97, -42, -48]', [5, 8], ['中', 1], '中 U+4E2D：D6 D0（214,208）', false],
  ];
  const other = (id) => (id === 'text' ? 'byte-set' : id === 'byte-set' ? 'decoded-text' : 'byte-set');

  async function converted(page, codePage, from, input, lineBreak, form = 'decimal') {
    await choose(page, 'code-page', codePage);
    await choose(page, 'form', form);
    await choose(page, 'line-break', lineBreak);
    await setField(page, from, input);
    await press(page, from === 'text' ? 'encode' : 'decode');
  }

  return () => withBrowser(async (browser) => {
    const page = await openPage(browser);
    assert.ok((await page.evaluate(() => document.getElementById('selection').getAttribute('aria-label'))).length > 0,
      'the line has an accessible name');
    const cases = [...CASES.map(([what, ...rest]) => [what, 'decimal', ...rest]),
      ...FORM_CASES.map(([what, form, codePage, from, input, ...rest]) => [`${form}: ${what}`, form, codePage, from, input, 'crlf', ...rest])];
    for (const [what, form, codePage, from, input, lineBreak, [start, end], [text, at], line, back = true] of cases) {
      await converted(page, codePage, from, input, lineBreak, form);
      const to = other(from);
      await selectIn(page, from, start, end);
      const seen = await selected(page, to);
      assert.deepEqual({ text: seen.text, at: seen.start }, { text, at }, `${what}: selected in ${to}`);
      assert.deepEqual({ marked: seen.marked, within: seen.within }, { marked: text, within: true }, `${what}: marked in ${to}`);
      assert.equal((await selected(page, from)).marked, null, `${what}: nothing marked where the focus is`);
      assert.ok(seen.line.includes(line), `${what}: the line says "${line}": ${seen.line}`);
      if (!back) continue;
      // Taken back: the same selection comes back to the first field.
      await selectIn(page, to, at, at + text.length);
      const again = await selected(page, from);
      assert.deepEqual({ text: again.text, at: again.start }, { text: input.slice(start, end), at: start }, `${what}: taken back`);
      assert.ok(again.line.includes(line), `${what}, taken back: the line says "${line}": ${again.line}`);
    }

    // The caret alone is a selection of one: the character after it.
    await converted(page, 936, 'text', '中文', 'crlf');
    await selectIn(page, 'text', 1, 1);
    assert.equal((await selected(page, 'byte-set')).text, '206,196', 'the caret in the text');
    await selectIn(page, 'byte-set', 5, 5);
    assert.equal((await selected(page, 'text')).text, '中', 'the caret in a number');

    // By keyboard: Shift and an arrow.
    await page.focus('text');
    await page.evaluate(() => document.getElementById('text').setSelectionRange(0, 0));
    await page.press('ArrowRight', { shift: true });
    assert.equal((await selected(page, 'byte-set')).text, '214,208', 'Shift+ArrowRight');

    // A note names a piece: a click selects it, and so does Enter on it.
    await converted(page, 936, 'byte-set', '97,hello,98', 'crlf');
    await page.evaluate(() => document.querySelector('#notes .note').click());
    assert.equal((await selected(page, 'byte-set')).text, 'hello', 'the note clicked');
    await selectIn(page, 'byte-set', 0, 0);
    await page.evaluate(() => document.querySelector('#notes .note').focus());
    await page.press('Enter');
    assert.equal((await selected(page, 'byte-set')).text, 'hello', 'Enter on the note');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'byte-set', 'the focus where it is selected');

    // A result longer than its field shows: mapped within its start.
    await converted(page, 936, 'text', 'x'.repeat(900000), 'crlf');
    assert.equal(await page.evaluate(() => document.getElementById('byte-set').readOnly), true, 'the result is shown by its start');
    await selectIn(page, 'text', 5, 6);
    assert.deepEqual(await selected(page, 'byte-set').then(({ text, start }) => [text, start]), ['120', 20]);
    await selectIn(page, 'text', 899999, 900000);
    const beyond = await selected(page, 'byte-set');
    assert.ok(beyond.line.includes('x U+0078：78（120）'), 'said, beyond what the result shows');
    // A long byte-set text decoded: its end, each way.
    await converted(page, 936, 'byte-set', '97,'.repeat(299999) + '98', 'crlf');
    await selectIn(page, 'byte-set', 899997, 899999);
    assert.deepEqual(await selected(page, 'decoded-text').then(({ text, start }) => [text, start]), ['b', 299999]);
    await selectIn(page, 'decoded-text', 299998, 299999);
    assert.deepEqual(await selected(page, 'byte-set').then(({ text, start }) => [text, start]), ['97', 899994]);
    // Typed into, the text no longer stands for what was converted.
    await setField(page, 'text', 'abc');
    await selectIn(page, 'text', 0, 1);
    assert.equal((await selected(page, 'text')).line, '', 'nothing said of a text changed since');
    assert.equal(await field(page, 'decoded-text'), await field(page, 'decoded-text'));
    await noErrors(page);
  });
};
