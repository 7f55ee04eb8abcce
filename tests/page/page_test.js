'use strict';
// page_test.js ENGINE GROUP: plimsett.html driven the way a user drives it
// (values typed into the fields, buttons clicked, files chosen, results
// saved) in one of the engines of drivers.js: chromium, firefox, webkit.
// Each group runs in each engine; where an engine lacks what a case needs
// (a file picker the page can call, a private file system, a clipboard the
// test may read), the case checks what the page does there instead. A
// browser that is not installed skips the test (status 77).
//
// Environment: PLIMSETT_PAGE (plimsett.html), BYTESETTEXT (the native
// build's), PLIMSETT_FORMAT_EXAMPLES (the window's conversion cases),
// PLIMSETT_TEST_OUTPUT (a folder for files); the browsers as drivers.js
// reads them.
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const drivers = require('./drivers');

const PAGE = path.resolve(process.env.PLIMSETT_PAGE);
const PAGE_URL = 'file://' + PAGE.split(path.sep).map(encodeURIComponent).join('/');
const OUT = process.env.PLIMSETT_TEST_OUTPUT;
const BYTESETTEXT = process.env.BYTESETTEXT;
// Where the page's chunks of a file end: it reads 1 MiB, then 2, 4, and 8 at a time.
const CHUNK_ENDS = [1, 3, 7, 15].map((mib) => mib << 20);
// How much of a long result, file or paste a field shows.
const START_SHOWN = 16 << 10;
const TEXT_CHUNK = Math.floor((1 << 20) / 3);  // the worker's chunk of a field's text, in UTF-16 units
const SKIPPED = 77;

const engine = process.argv[2];

// ---- The browser.

async function withBrowser(body, { downloads = false } = {}) {
  const browser = await drivers.launch(engine, { downloads: downloads ? path.join(OUT, 'downloads') : undefined });
  try {
    return await body(browser);
  } finally {
    await browser.close();
  }
}

// Opens the page and waits until its worker is ready.
function openPage(browser, url = PAGE_URL, options = {}) {
  return browser.open(url, options);
}

// As a user types a field anew: one that shows only the start of
// something (read only) is let go of first, with its button.
async function setField(page, id, value) {
  await page.evaluate((fieldId) => {
    if (document.getElementById(fieldId).readOnly) document.querySelector(`#${fieldId}-partial .release`).click();
  }, id);
  await page.setValue(id, value);
}

// Chooses as a user does: the page hears of the change.
async function pick(page, id, value) {
  await page.evaluate((elementId, v) => {
    const select = document.getElementById(elementId);
    select.value = v;
    if (select.value !== v) throw new Error(`no option ${v}`);
    select.dispatchEvent(new Event('change', { bubbles: true }));
  }, id, String(value));
}

// The same, then until what the choice started (the files in the fields
// read again) has ended.
async function choose(page, id, value) {
  await pick(page, id, value);
  await page.waitFor(() => !['reading', 'converting'].includes(document.documentElement.dataset.phase));
}

const field = (page, id) => page.value(id);
const notesOf = (page) => page.evaluate(() => Array.from(document.querySelectorAll('#notes li'), (item) => item.textContent));
const text = (page, id) => page.text(id);

async function idle(page) {
  await page.waitFor(() => document.getElementById('busy').hidden);
}

// Clicks a button of the window and waits for its conversion to end.
async function press(page, id) {
  await page.click(id);
  await idle(page);
}

async function convert(page, { codePage, text: source, byteSet, lineBreak = 'crlf' }) {
  await choose(page, 'code-page', codePage);
  await choose(page, 'line-break', lineBreak);
  if (source !== undefined) {
    await setField(page, 'text', source);
    await press(page, 'encode');
    return field(page, 'byte-set');
  }
  await setField(page, 'byte-set', byteSet);
  await press(page, 'decode');
  return field(page, 'decoded-text');
}

async function openFile(page, buttonId, file) {
  // The status of a file opened before is no answer.
  await page.evaluate(() => { document.getElementById('status').textContent = ''; });
  await page.upload(buttonId, file);
  await page.waitFor(() => document.getElementById('status').textContent.startsWith('已打开'));
}

// firefox reports each request its policy refused as an error of the page:
// those the requests test provokes, and the browser's own ask for the
// served page's icon, are no fault.
const PROVOKED = /^Error: Content-Security-Policy: .* at (http|ws):\/\/127\.0\.0\.1:\d+\/(fetch|image\.png|from-worker|favicon\.ico)? /;

async function noErrors(page) {
  assert.deepEqual((await page.errors()).filter((error) => !PROVOKED.test(error)), []);
}

// In the page: every read of a file (the page reads each through
// Blob.prototype.arrayBuffer) waits until window.releaseReads(), so that a
// job is held where it reads. Held already, nothing more.
function gateReads() {
  if (window.releaseReads) return;
  const read = Blob.prototype.arrayBuffer;
  let open;
  const gate = new Promise((resolve) => { open = resolve; });
  Blob.prototype.arrayBuffer = function () { return gate.then(() => read.call(this)); };
  window.releaseReads = () => {
    Blob.prototype.arrayBuffer = read;
    window.releaseReads = null;
    open();
  };
}

// ---- bytesettext, the native build's: the reference for files.

function bytesettext(args, input) {
  const done = spawnSync(BYTESETTEXT, args, { input, maxBuffer: 1 << 30 });
  return { status: done.status, out: done.stdout, err: String(done.stderr) };
}

// The text that `bytes` are in code page `codePage`, or null where they are
// no text of it.
function textOf(bytes, codePage) {
  const byteSet = Array.from(bytes).join(',');
  const done = bytesettext(['decode', '--code-page', String(codePage)], byteSet);
  return done.status === 0 ? done.out.toString('utf8') : null;
}

// ---- The window's own conversion cases (tests/support/format_examples.h).

function cString(literal) {
  const bytes = [];
  for (let i = 0; i < literal.length; ++i) {
    const c = literal[i];
    if (c !== '\\') {
      bytes.push(...Buffer.from(c, 'utf8'));
      continue;
    }
    const next = literal[++i];
    if (next === 'x') {
      let digits = '';
      while (/[0-9a-fA-F]/.test(literal[i + 1] || '')) digits += literal[++i];
      bytes.push(parseInt(digits, 16) & 0xFF);
    } else {
      const simple = { n: 10, r: 13, t: 9, v: 11, f: 12, '\\': 92, '"': 34, "'": 39, '0': 0 };
      assert.ok(next in simple, `escape \\${next}`);
      bytes.push(simple[next]);
    }
  }
  return Buffer.from(bytes);
}

function formatExamples(name) {
  const source = fs.readFileSync(process.env.PLIMSETT_FORMAT_EXAMPLES, 'utf8').replace(/\/\/[^\n]*/g, '');
  const start = source.indexOf(name);
  assert.ok(start >= 0, name);
  const body = source.slice(source.indexOf('{', start) + 1, source.indexOf('};', start));
  const rows = [];
  for (const row of body.match(/\{[^{}]*\}/g)) {
    // String literals; those with only blanks between them are one, joined
    // after their escapes are read, as in C.
    const values = [Buffer.alloc(0)];
    let rest = row.slice(1, -1);
    for (;;) {
      const token = rest.match(/^\s*("((?:[^"\\]|\\.)*)"|,)/);
      if (!token) break;
      if (token[1] === ',') values.push(Buffer.alloc(0));
      else values[values.length - 1] = Buffer.concat([values[values.length - 1], cString(token[2])]);
      rest = rest.slice(token[0].length);
    }
    assert.equal(values.length, 2, row);
    rows.push({ input: values[0], expected: values[1] });
  }
  assert.ok(rows.length > 5, `${name}: ${rows.length} rows`);
  return rows;
}

const lf = (s) => s.replace(/\r\n?/g, '\n');

const groups = {};

groups.window_cases = () => withBrowser(async (browser) => {
  const page = await openPage(browser);
  assert.equal(await field(page, 'code-page'), '936', 'the default code page');
  // The window's road: abc, 97,98,99, abc; the first field is left alone.
  assert.equal(await convert(page, { codePage: 936, text: 'abc' }), '97,98,99');
  assert.equal(await convert(page, { codePage: 936, byteSet: await field(page, 'byte-set') }), 'abc');
  assert.equal(await field(page, 'text'), 'abc');
  // An empty field empties the other, whatever it held.
  assert.equal(await convert(page, { codePage: 936, text: '' }), '');
  assert.equal(await convert(page, { codePage: 936, byteSet: '' }), '');

  for (const codePage of [936, 1252, 932]) {
    let ran = 0;
    for (const { input, expected } of formatExamples('kEncodeExamples')) {
      const source = textOf(input, codePage);
      if (source === null || /\r(?!\n)/.test(source)) continue;  // no text of the code page
      const lineBreak = source.includes('\r\n') || !source.includes('\n') ? 'crlf' : 'lf';
      const got = await convert(page, { codePage, text: lf(source), lineBreak });
      assert.equal(got, expected.toString('latin1'), `code page ${codePage}: encode ${JSON.stringify(source)}`);
      assert.equal(await text(page, 'notes'), '');
      ++ran;
    }
    for (const { input, expected } of formatExamples('kDecodeExamples')) {
      const source = textOf(input, codePage);
      if (source === null || /\r/.test(source)) continue;
      const got = await convert(page, { codePage, byteSet: source });
      const wanted = textOf(expected, codePage);
      const what = `code page ${codePage}: decode ${JSON.stringify(source)}`;
      // The pieces not read as one byte are named, exactly where
      // bytesettext decode --strict refuses the same bytes.
      const notes = await notesOf(page);
      const pieces = notes.filter((note) => note.includes('个字符起的片段'));
      const strict = bytesettext(['decode', '--strict'], input);
      assert.equal(pieces.length > 0, strict.status !== 0, `${what}: ${pieces} / ${strict.err}`);
      const others = notes.filter((note) => !pieces.includes(note) && !note.startsWith('只有半角逗号'));
      if (wanted !== null) {
        assert.equal(got, lf(wanted), what);
        assert.deepEqual(others, [], what);
      } else {
        // Bytes that are no text here: shown as U+FFFD and named.
        assert.ok(got.includes('\uFFFD'), what);
        assert.match(others.join('\n'), new RegExp(`不是代码页 ${codePage} 的字符`), what);
      }
      ++ran;
    }
    console.log(`code page ${codePage}: ${ran} of the window's cases`);
    assert.ok(ran >= 30, `code page ${codePage}: only ${ran} cases ran`);
  }
  // One character of each code page bytesettext takes.
  for (const [codePage, sample, numbers] of [[874, 'กข', '161,162'], [949, '한국', '199,209,177,185'],
    [950, '中文', '164,164,164,229'], [1251, 'Жж', '198,230'], [65001, '中é', '228,184,173,195,169'],
    [437, 'ñ╬π', '164,206,227'], [850, 'ÿÐÆ', '152,209,146'], [852, 'ŁŚő', '157,151,139'], [866, 'Жжў', '134,166,247']]) {
    assert.equal(await convert(page, { codePage, text: sample }), numbers, `code page ${codePage}`);
    assert.equal(await convert(page, { codePage, byteSet: numbers }), sample, `code page ${codePage}`);
  }
  await noErrors(page);
});

// ---- Requests: none but the page.

// Serves the page alone on a port of this machine; records what is asked.
async function serve() {
  const served = [];
  const server = http.createServer((request, response) => {
    served.push(request.url);
    if (request.url !== '/plimsett.html') {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(fs.readFileSync(PAGE));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/plimsett.html`;
  return { url, served, close: () => server.close() };
}

// A port of this machine that records every connection made to it: where
// the page tries a request, nothing may arrive here.
async function trap() {
  const connections = [];
  const server = http.createServer((request, response) => response.writeHead(204).end());
  server.on('connection', (socket) => {
    connections.push(socket.remoteAddress);
    socket.destroy();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { origin: `127.0.0.1:${server.address().port}`, connections, close: () => server.close() };
}

// What the browser itself saw asked (where its driver tells).
function onlyThePage(page, url) {
  if (!page.requests) return;
  // The worker is made from the page's own text, as a blob: URL of it;
  // firefox lists a data: URL of its own (a font), which asks nothing of
  // anyone.
  const others = page.requests.filter((r) => r !== url && !r.startsWith('blob:') && !r.startsWith('data:'));
  assert.deepEqual(others, [], 'requests besides the page');
  // firefox names no request for a page from disk.
  assert.ok(page.requests.filter((r) => r === url).length <= 1, 'the page asked for once');
}

async function everyKindOfUse(page) {
  assert.equal(await convert(page, { codePage: 936, text: '中文 https://example.com/ <img src=x>' }),
    '214,208,206,196,32,104,116,116,112,115,58,47,47,101,120,97,109,112,108,101,46,99,111,109,47,32,60,105,109,103,32,115,114,99,61,120,62');
  await press(page, 'decode');
  const file = path.join(OUT, 'small.txt');
  fs.writeFileSync(file, '中文\r\n');
  await openFile(page, 'open-text', file);
  await press(page, 'encode');
  assert.equal((await page.save('save-byte-set')).toString(), '214,208,206,196,13,10');
}

// Whatever a script of the page or of a worker made from it tries is
// refused: nothing reaches the trap, and the page hears of each refusal.
async function policyRefusesRequests(page) {
  const policy = await page.evaluate(() => document.querySelector('meta[http-equiv="Content-Security-Policy"]').content);
  assert.match(policy, /default-src 'none'/);
  assert.doesNotMatch(policy, /connect-src|img-src|\bhttps?:|\*/);
  const { origin, connections, close } = await trap();
  try {
    const tried = await page.evaluate(async (target) => {
      const violations = [];
      document.addEventListener('securitypolicyviolation', (event) => violations.push(event.violatedDirective));
      const outcome = {};
      try { await fetch(`http://${target}/fetch`); outcome.fetch = 'sent'; } catch { outcome.fetch = 'refused'; }
      outcome.socket = await new Promise((resolve) => {
        try {
          const socket = new WebSocket(`ws://${target}/`);
          socket.onopen = () => resolve('opened');
          socket.onerror = () => resolve('refused');
        } catch {
          resolve('refused');
        }
      });
      const image = new Image();
      image.src = `http://${target}/image.png`;
      await new Promise((resolve) => { image.onerror = resolve; image.onload = resolve; });
      // A worker made as the page makes its own.
      const source = `fetch('http://${target}/from-worker').then(() => postMessage('sent'), () => postMessage('refused'));`;
      const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
      outcome.worker = await new Promise((resolve) => { worker.onmessage = (event) => resolve(event.data); });
      worker.terminate();
      await new Promise((resolve) => setTimeout(resolve, 200));
      outcome.violations = violations.length >= 3;
      return outcome;
    }, origin);
    assert.deepEqual(tried, { fetch: 'refused', socket: 'refused', worker: 'refused', violations: true });
    assert.deepEqual(connections, [], 'connections that reached the trap');
  } finally {
    close();
  }
  // chromium names each request its policy stopped, and lets a test into
  // the page's own worker.
  if (page.blocked) {
    const tried = page.requests.filter((url) => url.includes(origin));
    assert.deepEqual(tried.filter((url) => !page.blocked.includes(url)), [], 'requests the policy let through');
    const [worker] = page.page.workers();
    assert.ok(worker, 'the conversion worker');
    assert.equal(await worker.evaluate(async (target) => {
      try { await fetch(`http://${target}/from-worker`); return 'sent'; } catch { return 'refused'; }
    }, origin), 'refused');
  }
}

groups.requests = () => withBrowser(async (browser) => {
  // From disk.
  const page = await openPage(browser);
  await everyKindOfUse(page);
  onlyThePage(page, PAGE_URL);
  await policyRefusesRequests(page);
  await noErrors(page);
  await page.close();

  // From a static server: the server is asked for the page alone.
  const { url, served, close } = await serve();
  try {
    const online = await openPage(browser, url);
    await everyKindOfUse(online);
    onlyThePage(online, url);
    await policyRefusesRequests(online);
    // Copying is one click: the exact text, CR LF and all, where the test
    // may read the clipboard; elsewhere the page says it copied. WebKitGTK
    // driven by WebDriver refuses a page the clipboard: there the page says
    // that it could not.
    if (engine === 'chromium') {
      await online.page.browserContext().overridePermissions(new URL(url).origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    }
    assert.equal(await convert(online, { codePage: 936, byteSet: '97,13,10,214,208' }), 'a\n中');
    await online.click('copy-decoded-text');
    await online.waitFor(() => /^(已复制|复制失败)/.test(document.getElementById('status').textContent));
    assert.match(await text(online, 'status'), engine === 'webkit' ? /^(已复制|复制失败：.)/ : /^已复制/);
    if (engine === 'chromium') assert.equal(await online.evaluate(() => navigator.clipboard.readText()), 'a\r\n中');
    await noErrors(online);
  } finally {
    close();
  }
  assert.deepEqual(served.filter((p) => p !== '/plimsett.html' && p !== '/favicon.ico'), []);
}, { downloads: true });

// ---- What the code page cannot carry.

groups.notes = () => withBrowser(async (browser) => {
  const page = await openPage(browser);
  const notes = () => page.evaluate(() => Array.from(document.querySelectorAll('#notes li'), (item) => item.textContent));

  // A character without a form: ? (63), named with its position.
  assert.equal(await convert(page, { codePage: 936, text: 'a😀中ก' }), '97,63,214,208,63');
  assert.deepEqual(await notes(), [
    '第 2 个字符 U+1F600 在代码页 936 中没有字节，写作 ?（63）',
    '第 4 个字符 U+0E01 在代码页 936 中没有字节，写作 ?（63）',
  ]);
  assert.match(await text(page, 'status'), /有 2 处无法如实转换/);
  assert.equal(await convert(page, { codePage: 1252, text: 'é中' }), '233,63');
  assert.deepEqual(await notes(), ['第 2 个字符 U+4E2D 在代码页 1252 中没有字节，写作 ?（63）']);
  // No best fit: 932 has no yen sign of its own.
  assert.equal(await convert(page, { codePage: 932, text: '¥' }), '63');
  // Counted across the worker's chunks.
  const many = TEXT_CHUNK + 5;
  assert.equal((await convert(page, { codePage: 936, text: '\t'.repeat(many) + '😀' })).slice(-3), ',63');
  assert.deepEqual(await notes(), [`第 ${many + 1} 个字符 U+1F600 在代码页 936 中没有字节，写作 ?（63）`]);
  // In the byte-set text too: the full-width comma of 936 has none in 1252,
  // and the piece it is in is read as its first number.
  assert.equal(await convert(page, { codePage: 1252, byteSet: '97，98' }), 'a');
  assert.deepEqual((await notes()).slice(-2), ['第 3 个字符 U+FF0C 在代码页 1252 中没有字节，写作 ?（63）',
    '第 1 个字符起的片段 “97?98”只读了开头的数 97（读作字节 61），其后的内容没有读']);
  // No zero in a text.
  assert.equal(await convert(page, { codePage: 936, text: 'a\u0000b' }), '97,98');
  assert.deepEqual(await notes(), ['第 2 个字符是 U+0000，文本中不能有零，已略去']);

  // Bytes that are no character: U+FFFD, named in hexadecimal with their offset.
  const cases = [
    ['97,214', 'a\uFFFD', ['所得字节中偏移 1 处的字节 D6 不是代码页 936 的字符，显示为 U+FFFD']],
    // A lone lead byte before ASCII leaves the ASCII as it is.
    ['214,49,50', '\uFFFD12', ['所得字节中偏移 0 处的字节 D6 不是代码页 936 的字符，显示为 U+FFFD']],
    ['129,255,97', '\uFFFDa', ['所得字节中偏移 0 处的字节 81 FF 不是代码页 936 的字符，显示为 U+FFFD']],
    ['-1', '\uFFFD'.repeat(4), ['第 1 个字符起的片段 “-1”的数不在 1～255 之内，读作字节 FF FF FF FF',
      ...[0, 1, 2, 3].map((i) => `所得字节中偏移 ${i} 处的字节 FF 不是代码页 936 的字符，显示为 U+FFFD`)]],
  ];
  for (const [byteSet, expected, named] of cases) {
    assert.equal(await convert(page, { codePage: 936, byteSet }), expected, byteSet);
    assert.deepEqual(await notes(), named, byteSet);
  }
  assert.equal(await convert(page, { codePage: 65001, byteSet: '228,184,97' }), '\uFFFDa');
  assert.deepEqual(await notes(), ['所得字节中偏移 0 处的字节 E4 B8 不是代码页 65001 的字符，显示为 U+FFFD']);
  // A lead byte cut from its second byte by a chunk of the worker.
  const long = '97,'.repeat((TEXT_CHUNK - 4) / 3) + '214,' + '208';
  assert.equal(long.indexOf('208'), TEXT_CHUNK);
  assert.equal((await convert(page, { codePage: 936, byteSet: long })).slice(-2), 'a中');
  assert.deepEqual(await notes(), []);

  // Runs of lead bytes whose pairs are no character (81 81 in 950): each
  // pair is one U+FFFD, in time that grows with the length alone.
  const pairs = 1 << 16;
  assert.equal(await convert(page, { codePage: 950, byteSet: '129,'.repeat(2 * pairs) }), '\uFFFD'.repeat(pairs));
  assert.match(await text(page, 'status'), new RegExp(`有 ${pairs.toLocaleString('zh-CN')} 处`));
  assert.equal((await notes())[1], '所得字节中偏移 2 处的字节 81 81 不是代码页 950 的字符，显示为 U+FFFD');

  // A file that is no UTF-8.
  const file = path.join(OUT, 'not-utf8.txt');
  fs.mkdirSync(OUT, { recursive: true });
  fs.writeFileSync(file, Buffer.from([0x61, 0xC3, 0x28, 0x62]));
  await choose(page, 'code-page', 936);
  await openFile(page, 'open-text', file);
  // Read as the code page's own bytes, unless UTF-8 is asked for.
  assert.match(await text(page, 'status'), /按 代码页 936 读/);
  await press(page, 'encode');
  assert.equal(await field(page, 'byte-set'), '97,195,40,98');
  await pick(page, 'file-encoding', 'utf-8');
  await page.waitFor(() => /按 UTF-8 读/.test(document.getElementById('status').textContent));
  await press(page, 'encode');
  assert.equal(await field(page, 'byte-set'), '97,63,40,98');
  assert.deepEqual(await notes(), ['偏移 1 处的字节 C3 不是 UTF-8，写作 ?（63）']);
  await pick(page, 'file-encoding', 'auto');

  // Many: the first hundred are listed, the rest counted.
  await convert(page, { codePage: 936, text: '😀'.repeat(150) });
  assert.equal((await notes()).length, 101);
  assert.equal((await notes())[100], '……另有 50 处');
  assert.match(await text(page, 'status'), /有 150 处/);
  await noErrors(page);
});

// ---- What the lenient reading did not take.

groups.pieces = () => withBrowser(async (browser) => {
  const page = await openPage(browser);
  const items = () => notesOf(page);
  const hinted = async () => (await items()).some((note) => note.startsWith('只有半角逗号'));
  const named = async () => (await items()).filter((note) => !note.startsWith('只有半角逗号'));
  const readAs97 = (position, shown) => `第 ${position} 个字符起的片段 “${shown}”只读了开头的数 97（读作字节 61），其后的内容没有读`;
  // The window's bytes, and each piece that was not read as one byte named
  // with the character it begins at; where they look separated otherwise,
  // the note says so.
  const cases = [
    ['97 98 99', 'a', [readAs97(1, '97 98 99')], true],
    ['97，98，99', 'a', [readAs97(1, '97，98，99')], true],
    ['97;98;99', 'a', [readAs97(1, '97;98;99')], true],
    ['97\n98\n99', 'a', [readAs97(1, '97\\n98\\n99')], true],
    ['hello', '', ['第 1 个字符起的片段 “hello”没有数，不产生字节'], false],
    ['0x61,0x62', '', ['第 1 个字符起的片段 “0x61”只读了开头的数 0（不产生字节），其后的内容没有读',
      '第 6 个字符起的片段 “0x62”只读了开头的数 0（不产生字节），其后的内容没有读'], false],
    ['256,97', '\u0001a', ['第 1 个字符起的片段 “256”的数不在 1～255 之内，读作字节 01'], false],
    ['97,0,98', 'ab', ['第 4 个字符起的片段 “0”是 0，即零字节，文本中不能有零，不产生字节'], false],
    ['97,９７,x97', 'aa', ['第 7 个字符起的片段 “x97”没有数，不产生字节'], false],
    // Nothing lost, nothing named.
    [' 97, 98 ,99,', 'abc', [], false],
    ['97,,98\n', 'ab', [], false],
    ['+97,０９８', 'ab', [], false],
  ];
  for (const [byteSet, decoded, notes, hint] of cases) {
    assert.equal(await convert(page, { codePage: 936, byteSet }), decoded, byteSet);
    assert.deepEqual(await named(), notes, byteSet);
    assert.equal(await hinted(), hint, byteSet);
    // Numbered from 1 after the hint.
    if (hint) {
      assert.equal(await page.evaluate(() => Array.from(document.querySelectorAll('#notes li'))
        .find((item) => !item.classList.contains('hint')).value), 1, byteSet);
    }
    const status = await text(page, 'status');
    assert.ok(status.startsWith('完成'), status);
    if (notes.length > 0) assert.match(status, new RegExp(`有 ${notes.length} 个片段没有读作一个字节`), byteSet);
    else assert.doesNotMatch(status, /片段/, byteSet);
  }
  // Counted in characters, across the worker's chunks.
  const pieces = Math.ceil(TEXT_CHUNK / 3) + 1;
  assert.equal((await convert(page, { codePage: 936, byteSet: '９７,'.repeat(pieces) + 'x' })).length, pieces);
  assert.deepEqual(await named(), [`第 ${3 * pieces + 1} 个字符起的片段 “x”没有数，不产生字节`]);
  // The first hundred, then a count.
  await convert(page, { codePage: 936, byteSet: 'x,'.repeat(150) });
  assert.equal((await items()).length, 101);
  assert.equal((await items())[100], '……另有 50 处');
  assert.match(await text(page, 'status'), /有 150 个片段没有读作一个字节/);

  // One click reads the same input with blanks, line breaks, ， and ; as
  // separators: a choice beside the code page, off until then.
  const chosen = () => page.evaluate(() => document.getElementById('more-separators').checked);
  assert.equal(await chosen(), false);
  await convert(page, { codePage: 936, byteSet: '97 98，99;100\n101　102' });
  assert.equal(await field(page, 'decoded-text'), 'a');
  await press(page, 'read-with-separators');
  assert.equal(await field(page, 'decoded-text'), 'abcdef');
  assert.deepEqual(await items(), []);
  assert.equal(await chosen(), true);
  // With it, what is still not one byte is named where it stands.
  assert.equal(await convert(page, { codePage: 936, byteSet: '97 hello 98' }), 'ab');
  assert.deepEqual(await named(), ['第 4 个字符起的片段 “hello”没有数，不产生字节']);
  assert.equal(await hinted(), false);
  // And off again, the window's rule.
  await page.click('more-separators');
  assert.equal(await convert(page, { codePage: 936, byteSet: '97 98' }), 'a');
  await noErrors(page);
});

// ---- One answer for one byte-set text: the table bytesettext reads too
// (tests/cli/byte_set_cases_test.py).

groups.byte_set_cases = () => withBrowser(async (browser) => {
  const page = await openPage(browser);
  const table = path.join(__dirname, '..', 'byte_set_text_cases.json');
  const { cases } = JSON.parse(fs.readFileSync(table, 'utf8'));
  const pieceNotes = async () => (await notesOf(page)).filter((note) => /个字符起的片段/.test(note));
  for (const c of cases) {
    assert.equal(await convert(page, { codePage: c.codePage, byteSet: c.byteSet }), c.text, c.what);
    const named = await pieceNotes();
    assert.equal(named.length, c.pieces, `${c.what}: ${named}`);
    const status = await text(page, 'status');
    if (c.pieces === 0) {
      assert.doesNotMatch(status, /片段/, c.what);
      continue;
    }
    assert.ok(named[0].startsWith(`第 ${c.firstAt} 个字符起的片段 “${c.first}”`), `${c.what}: ${named[0]}`);
    assert.match(status, new RegExp(`有 ${c.pieces} 个片段没有读作一个字节`), c.what);
  }
  await noErrors(page);
});

// ---- Nothing lost in silence: copying, and a field showing only a start.

// The page's copies, as the clipboard would get them: read in the copy
// event after the page has given its text. The clipboard API and the copy
// command refused where asked.
async function recordCopies(page, { refuseApi, refuseCommand }) {
  await page.evaluate((api, command) => {
    window.copied = window.copied || [];
    if (!window.recording) {
      window.recording = true;
      window.addEventListener('copy', (event) => window.copied.push(event.clipboardData.getData('text/plain')));
    }
    if (api) {
      Object.defineProperty(navigator, 'clipboard', { configurable: true,
        value: { writeText: () => Promise.reject(new DOMException('refused', 'NotAllowedError')) } });
    }
    if (command) document.execCommand = () => false;
  }, refuseApi, refuseCommand);
}

async function copyWith(page, id) {
  await page.evaluate(() => { document.getElementById('status').textContent = ''; });
  await page.click(id);
  await page.waitFor(() => document.getElementById('status').textContent !== '');
  return text(page, 'status');
}

groups.copying = () => withBrowser(async (browser) => {
  const page = await openPage(browser);
  const copied = () => page.evaluate(() => window.copied);
  await recordCopies(page, { refuseApi: true });
  // The clipboard API refused: the whole exact text all the same, and the
  // status says what was copied.
  assert.equal(await convert(page, { codePage: 936, byteSet: '97,13,10,98' }), 'a\nb');
  assert.equal(await copyWith(page, 'copy-decoded-text'), '已复制 4 个字符。');
  assert.deepEqual(await copied(), ['a\r\nb']);

  // A result longer than a field shows: read-only, said in the field's own
  // area, and the whole copied and converted.
  const characters = 900000;
  await convert(page, { codePage: 936, text: 'x'.repeat(characters) });
  const whole = '120,'.repeat(characters).slice(0, -1);
  assert.ok(whole.length > (1 << 20));
  assert.equal(await page.evaluate(() => document.getElementById('byte-set').readOnly), true);
  const note = await page.evaluate(() => {
    const said = document.getElementById('byte-set-partial');
    return { hidden: said.hidden, text: said.textContent, beside: said.parentElement.contains(document.getElementById('byte-set')) };
  });
  assert.deepEqual([note.hidden, note.beside], [false, true]);
  assert.match(note.text, /只显示开头；整个字节集共 3\.4 MiB，可保存或复制，转换也用整个字节集/);
  // WebKit lets the copy command run only at once after the click, and
  // reading so long a result takes longer: there the page must say that
  // copying failed, and copy nothing.
  const copiedBefore = (await copied()).length;
  const said = await copyWith(page, 'copy-byte-set');
  if (engine === 'webkit' && said.startsWith('复制失败')) {
    assert.equal((await copied()).length, copiedBefore);
  } else {
    assert.equal(said, `已复制 ${whole.length.toLocaleString('zh-CN')} 个字符。`);
    assert.ok(await page.evaluate((w) => window.copied[window.copied.length - 1] === w, whole));
  }
  // Typed at its end, nothing changes; decoding takes the whole.
  const shown = await field(page, 'byte-set');
  await page.focus('byte-set');
  await page.press('End');
  await page.type(',33');
  assert.equal(await field(page, 'byte-set'), shown);
  await press(page, 'decode');
  assert.equal((await field(page, 'decoded-text')).length, characters);
  assert.match(await text(page, 'status'), new RegExp(`结果 ${characters.toLocaleString('zh-CN')} 个字符`));
  // Let go of, it is empty and takes typing again.
  await page.evaluate(() => document.querySelector('#byte-set-partial .release').click());
  assert.equal(await field(page, 'byte-set'), '');
  assert.equal(await page.evaluate(() => document.getElementById('byte-set').readOnly), false);
  assert.equal(await page.evaluate(() => document.getElementById('byte-set-partial').hidden), true);
  await page.type('97');
  await press(page, 'decode');
  assert.equal(await field(page, 'decoded-text'), 'a');

  // Both ways refused: the status says copying failed, and nothing reached
  // the clipboard.
  await recordCopies(page, { refuseApi: true, refuseCommand: true });
  const before = (await copied()).length;
  assert.match(await copyWith(page, 'copy-decoded-text'), /^复制失败/);
  assert.equal((await copied()).length, before);
  await noErrors(page);
});

// ---- Files as people have them.

// The names and bytes of what the page saves from here on, taken where it
// makes them (the page's policy lets nothing fetch a blob: URL).
async function recordDownloads(page) {
  await page.evaluate(() => {
    window.downloads = [];
    const blobs = new Map();
    const make = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
      const url = make.call(URL, blob);
      blobs.set(url, blob);
      return url;
    };
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
      if (!this.download) return click.call(this);
      const name = this.download;
      window.downloads.push(blobs.get(this.href).arrayBuffer()
        .then((bytes) => ({ name, bytes: Array.from(new Uint8Array(bytes)) })));
    };
  });
}

async function lastDownload(page, id) {
  await page.evaluate(() => { window.downloads = []; });
  await page.click(id);
  await page.waitFor(() => window.downloads.length > 0);
  return page.evaluate(() => window.downloads[0]);
}

groups.file_encodings = () => withBrowser(async (browser) => {
  fs.mkdirSync(OUT, { recursive: true });
  const page = await openPage(browser);
  await choose(page, 'code-page', 936);
  const numbers = '214,208,206,196,97,98,99';
  const utf16 = (text, order) => {
    const le = Buffer.concat([Buffer.from([0xFF, 0xFE]), Buffer.from(text, 'utf16le')]);
    return order === 'LE' ? le : le.swap16();
  };
  // Each as the text to convert, and its byte-set text saved the same way.
  const forms = [
    ['代码页 936', (t) => (t === '中文abc' ? Buffer.from([0xD6, 0xD0, 0xCE, 0xC4, 0x61, 0x62, 0x63]) : Buffer.from(t))],
    ['UTF-16 LE', (t) => utf16(t, 'LE')],
    ['UTF-16 BE', (t) => utf16(t, 'BE')],
    ['UTF-8', (t) => Buffer.from(t)],
    ['UTF-8', (t) => Buffer.from('\uFEFF' + t)],
  ];
  const file = path.join(OUT, 'file.txt');
  for (const [read, bytesOf] of forms) {
    fs.writeFileSync(file, bytesOf('中文abc'));
    await openFile(page, 'open-text', file);
    assert.match(await text(page, 'status'), new RegExp(`按 ${read} 读`));
    assert.equal(await field(page, 'text'), '中文abc', read);
    await press(page, 'encode');
    assert.equal(await field(page, 'byte-set'), numbers, read);
    fs.writeFileSync(file, bytesOf(numbers));
    await openFile(page, 'open-byte-set', file);
    await press(page, 'decode');
    assert.equal(await field(page, 'decoded-text'), '中文abc', read);
  }
  // Another code page: a file of Shift-JIS with 932 chosen.
  await choose(page, 'code-page', 932);
  const sjis = path.join(OUT, 'sjis.txt');
  fs.writeFileSync(sjis, Buffer.from([0x83, 0x65, 0x83, 0x58, 0x83, 0x67]));
  await openFile(page, 'open-text', sjis);
  assert.equal(await field(page, 'text'), 'テスト');
  // The chooser reads it otherwise: the UTF-8 file as the code page's bytes.
  await choose(page, 'code-page', 936);
  const utf8 = path.join(OUT, 'utf8.txt');
  fs.writeFileSync(utf8, '中');
  await openFile(page, 'open-text', utf8);
  await pick(page, 'file-encoding', 'code-page');
  await page.waitFor(() => /按 代码页 936 读/.test(document.getElementById('status').textContent));
  await press(page, 'encode');
  assert.equal(await field(page, 'byte-set'), '228,184,173');
  // Typed into while the file is read again (as its first bytes are read),
  // the field keeps what was typed.
  await page.evaluate(() => {
    const read = Blob.prototype.arrayBuffer;
    Blob.prototype.arrayBuffer = function () {
      Blob.prototype.arrayBuffer = read;
      const area = document.getElementById('text');
      area.value = 'ab';
      area.dispatchEvent(new Event('input', { bubbles: true }));
      return read.call(this);
    };
    const chooser = document.getElementById('file-encoding');
    chooser.value = 'auto';
    chooser.dispatchEvent(new Event('change', { bubbles: true }));
  });
  // The reading's end is waited for before Encode is clicked: its end takes
  // away the words under the text field, which moves the button up, and a
  // click (to the place WebKitGTK's WebDriver found the button at) can come
  // after the move and miss it.
  await idle(page);
  assert.equal(await field(page, 'text'), 'ab');
  await press(page, 'encode');
  assert.equal(await field(page, 'byte-set'), '97,98');

  // Saved under the opened file's name; a text as UTF-8 or in the code page.
  await recordDownloads(page);
  const report = path.join(OUT, 'report.txt');
  fs.writeFileSync(report, Buffer.from([0xD6, 0xD0, 0xCE, 0xC4, 0x0D, 0x0A]));
  await openFile(page, 'open-text', report);
  await press(page, 'encode');
  assert.deepEqual(await lastDownload(page, 'save-byte-set'), { name: 'report.byte-set.txt', bytes: [...Buffer.from('214,208,206,196,13,10')] });
  await press(page, 'decode');
  assert.deepEqual(await lastDownload(page, 'save-decoded-text'), { name: 'report.txt', bytes: [...Buffer.from('中文\r\n')] });
  await pick(page, 'save-encoding', 'code-page');
  assert.deepEqual(await lastDownload(page, 'save-decoded-text'), { name: 'report.txt', bytes: [0xD6, 0xD0, 0xCE, 0xC4, 0x0D, 0x0A] });
  // Typed, the names are the plain ones.
  await convert(page, { codePage: 936, byteSet: '97' });
  assert.deepEqual(await lastDownload(page, 'save-decoded-text'), { name: 'text.txt', bytes: [0x61] });
  await noErrors(page);
});

// ---- Words that say what they mean.

// A new load of `url`, not a move within the page already there.
async function loadAfresh(browser, page, url) {
  if (engine === 'webkit') {
    await page.command('POST', '/url', { url: 'about:blank' });
    await page.goto(url);
    return page;
  }
  await page.close();
  return openPage(browser, url);
}

// ---- GB18030-2022 (54936): every character has a form.

groups.gb18030 = () => withBrowser(async (browser) => {
  fs.mkdirSync(OUT, { recursive: true });
  const page = await openPage(browser, PAGE_URL + '#cp=54936');
  assert.equal(await field(page, 'code-page'), '54936', '#cp=54936');
  assert.equal(await page.evaluate(() => document.querySelector('#code-page option:checked').textContent),
    '54936 GB18030-2022');
  // Two bytes, four in the plane (U+0080, the private use code of the old
  // edition), a moved code, past the plane; and back.
  const sample = '中\u0080\uE78D\uFE10😀𠀀a';
  const numbers = '214,208,129,48,129,48,132,49,130,54,166,217,148,57,252,54,149,50,130,54,97';
  assert.equal(await convert(page, { codePage: 54936, text: sample }), numbers);
  assert.deepEqual(await notesOf(page), []);
  assert.equal(await convert(page, { codePage: 54936, byteSet: numbers }), sample);
  // A text of every 61st scalar value, as bytesettext converts it.
  let every = '';
  for (let c = 0x20; c < 0x110000; c += 61) if (c < 0xD800 || c >= 0xE000) every += String.fromCodePoint(c);
  const everyFile = path.join(OUT, 'every.txt');
  fs.writeFileSync(everyFile, every);
  const expected = spawnSync(BYTESETTEXT, ['encode', '--code-page', '54936', everyFile]);
  assert.equal(expected.status, 0, expected.stderr.toString());
  assert.equal(await convert(page, { codePage: 54936, text: every, lineBreak: 'lf' }), expected.stdout.toString());
  assert.equal(await convert(page, { codePage: 54936, byteSet: expected.stdout.toString() }), every);
  // What is no character: a lone 80, a four-byte code past the plane's
  // last, a lead byte broken off (replaced alone; what follows is read).
  for (const [byteSet, decoded, notes] of [
    ['97,128,98', 'a\uFFFDb', ['所得字节中偏移 1 处的字节 80 不是代码页 54936 的字符，显示为 U+FFFD']],
    ['132,49,165,48,97', '\uFFFDa', ['所得字节中偏移 0 处的字节 84 31 A5 30 不是代码页 54936 的字符，显示为 U+FFFD']],
    ['129,48,32,97', '\uFFFD0 a', ['所得字节中偏移 0 处的字节 81 不是代码页 54936 的字符，显示为 U+FFFD']],
    ['97,129,48,129', 'a\uFFFD', ['所得字节中偏移 1 处的字节 81 30 81 不是代码页 54936 的字符，显示为 U+FFFD']],
  ]) {
    assert.equal(await convert(page, { codePage: 54936, byteSet }), decoded, byteSet);
    assert.deepEqual(await notesOf(page), notes, byteSet);
  }
  // A four-byte code in a byte-set text is one character, for the
  // positions of the pieces after it too.
  assert.equal(await convert(page, { codePage: 54936, byteSet: '😀,0,中,x' }), '');
  assert.deepEqual((await notesOf(page)).map((note) => /第 (\d+) 个字符起/.exec(note)?.[1]).filter(Boolean),
    ['1', '3', '5', '7']);
  // Only a lone surrogate, which a field can hold, is not carried.
  await page.evaluate(() => {
    const field = document.getElementById('text');
    field.value = 'a' + String.fromCharCode(0xD800) + '😀';
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await press(page, 'encode');
  assert.equal(await field(page, 'byte-set'), '97,63,148,57,252,54');
  assert.deepEqual(await notesOf(page), ['第 2 个字符 U+D800 是单独的代理项，不是字符，写作 ?（63）']);
  // A file of GB18030 opened with 54936 chosen reads as GB18030 (the field
  // shows its start); its byte-set text, opened and decoded whole, gives
  // the text back, four-byte codes cut by the chunks included.
  const long = 'a' + '😀\u0080\u0080'.repeat(90000);
  const written = spawnSync(BYTESETTEXT, ['encode', '--code-page', '54936'], { input: long, maxBuffer: 64 << 20 });
  assert.equal(written.status, 0, written.stderr.toString());
  const file = path.join(OUT, 'gb18030.txt');
  fs.writeFileSync(file, Buffer.from(written.stdout.toString().split(',').map(Number)));
  await openFile(page, 'open-text', file);
  assert.match(await text(page, 'status'), /按 代码页 54936 读/);
  const start = (await field(page, 'text')).replace(/\uFFFD$/, '');
  assert.ok(start.length > 4000 && long.startsWith(start), 'the start of the file as GB18030');
  const byteSetFile = path.join(OUT, 'gb18030.byte-set.txt');
  fs.writeFileSync(byteSetFile, written.stdout);
  await openFile(page, 'open-byte-set', byteSetFile);
  await press(page, 'decode');
  assert.ok((await page.save('save-decoded-text')).equals(Buffer.from(long)), 'decoded whole');
  assert.deepEqual(await notesOf(page), []);
}, { downloads: true });

groups.words = () => withBrowser(async (browser) => {
  let page = await openPage(browser);
  await convert(page, { codePage: 936, text: '中文abc' });
  assert.match(await text(page, 'status'), /^完成（代码页 936）：结果 7 个数，即代码页中的 7 字节。$/);
  await press(page, 'decode');
  assert.match(await text(page, 'status'), /^完成（代码页 936）：结果 5 个字符，7 字节。$/);
  const options = await page.evaluate(() => Array.from(document.querySelectorAll('#code-page option'), (option) => option.textContent));
  for (const name of ['936 简体中文 (GBK)', '932 日文 (Shift-JIS)', '950 繁体中文 (Big5)', '949 韩文 (UHC)', '1252 西欧 (Latin-1)', '65001 UTF-8']) {
    assert.ok(options.includes(name), name);
  }
  // The chooser offers the code pages bytesettext takes, in its order.
  const listed = bytesettext(['--list-code-pages'], '').out.toString().split('\n').filter(Boolean);
  assert.deepEqual(options.map((option) => option.split(' ')[0]), listed.map((line) => line.split(' ')[0]));
  // Remembered in the browser; the address wins.
  const chosen = () => page.evaluate(() => document.getElementById('code-page').value);
  await pick(page, 'code-page', 932);
  page = await loadAfresh(browser, page, PAGE_URL);
  assert.equal(await chosen(), '932');
  page = await loadAfresh(browser, page, PAGE_URL + '#cp=950');
  assert.equal(await chosen(), '950');
  await page.evaluate(() => { location.hash = 'cp=1251'; });
  await page.waitFor(() => document.getElementById('code-page').value === '1251');
  page = await loadAfresh(browser, page, PAGE_URL);
  assert.equal(await chosen(), '932');
  // The window's visible labels, and an accessible name of each field's own.
  const names = await page.evaluate(() => Array.from(document.querySelectorAll('textarea'), (area) => ({
    label: document.querySelector(`label[for="${area.id}"]`).textContent, name: area.getAttribute('aria-label'),
  })));
  assert.deepEqual(names.map((n) => n.label), ['文本', '字节集', '文本']);
  assert.equal(new Set(names.map((n) => n.name)).size, 3);
  for (const n of names) assert.ok(n.name.startsWith(n.label), JSON.stringify(n));
  await noErrors(page);
});

// ---- What a web user expects.

groups.layout = () => withBrowser(async (browser) => {
  const page = await openPage(browser);
  assert.ok((await page.evaluate(() => document.querySelector('meta[name="description"]').content)).length > 20);
  // A phone: one column, the fields as wide as the screen.
  const width = await page.resize(390, 844);
  const boxes = await page.evaluate(() => Object.fromEntries(['text', 'encode', 'byte-set', 'decode', 'decoded-text']
    .map((id) => { const r = document.getElementById(id).getBoundingClientRect(); return [id, { top: r.top, bottom: r.bottom, width: r.width }]; })));
  for (const id of ['text', 'byte-set', 'decoded-text']) assert.ok(boxes[id].width >= width - 40, `${id}: ${boxes[id].width} of ${width} px`);
  assert.ok(boxes.encode.top >= boxes.text.bottom && boxes['byte-set'].top >= boxes.encode.top, 'one column, in the window\'s order');
  assert.ok(boxes.decode.top >= boxes['byte-set'].bottom && boxes['decoded-text'].top >= boxes.decode.top);
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= document.documentElement.clientWidth), 'nothing wider than the screen');
  await page.resize(800, 480);

  // Dark where the system is; in forced colours a busy button looks
  // disabled. Where the engine's driver cannot emulate the system's
  // settings, the engine must at least take the page's rules for them.
  const colours = () => page.evaluate(() => ['body', '#text'].map((s) => getComputedStyle(document.querySelector(s)).backgroundColor));
  const light = (colour) => colour.match(/\d+/g).slice(0, 3).reduce((sum, v) => sum + Number(v), 0) > 3 * 128;
  assert.ok((await colours()).every(light));
  if (await page.emulateMedia([{ name: 'prefers-color-scheme', value: 'dark' }])) {
    assert.ok((await colours()).every((colour) => !light(colour)), String(await colours()));
    await page.emulateMedia([{ name: 'forced-colors', value: 'active' }]);
    const looks = await page.evaluate(() => {
      const busyButton = document.getElementById('encode');
      busyButton.setAttribute('aria-disabled', 'true');
      const disabled = document.createElement('button');
      disabled.disabled = true;
      document.body.append(disabled);
      const seen = [getComputedStyle(busyButton).color, getComputedStyle(disabled).color, getComputedStyle(document.getElementById('decode')).color];
      busyButton.removeAttribute('aria-disabled');
      disabled.remove();
      return seen;
    });
    await page.emulateMedia([]);
    assert.equal(looks[0], looks[1], 'busy as disabled');
    assert.notEqual(looks[0], looks[2], 'and unlike an enabled button');
  } else {
    console.log(`${engine}: no emulation of the system's colours; the page's rules for them checked as taken`);
    const taken = await page.evaluate(() => Array.from(document.styleSheets[0].cssRules)
      .filter((rule) => rule.media).map((rule) => rule.media.mediaText.replace(/\s+/g, ' ')));
    for (const query of ['(prefers-color-scheme: dark)', '(forced-colors: active)', '(max-width: 600px)']) {
      assert.ok(taken.includes(query), `${query} in ${taken}`);
    }
  }

  // Esc cancels a running conversion; the focus goes back to its button.
  await setField(page, 'byte-set', 'kept');
  await page.evaluate(() => {
    const data = new DataTransfer();
    // Under 64 MiB: kept in the page.
    data.items.add(new File(['中文字节集 Plimsett，'.repeat(2000000)], 'long.txt'));
    document.getElementById('text').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  });
  await page.waitFor(() => document.getElementById('status').textContent.startsWith('已打开 long.txt'));
  // The 42 MB convert in a fraction of a second, which a key sent from here
  // may come after: Esc is sent from within the page, as soon as the
  // conversion has been handed to the worker, to wherever the focus is.
  await page.focus('decoded-text');
  await page.evaluate(async () => {
    document.getElementById('encode').click();
    while (document.documentElement.dataset.phase !== 'converting') await new Promise((resolve) => setTimeout(resolve, 0));
    document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
  });
  await idle(page);
  assert.equal(await text(page, 'status'), '已取消。');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'encode');
  assert.equal(await field(page, 'byte-set'), 'kept');
  await noErrors(page);
});

// ---- 100 MB through the worker.

function writeBigText(file, bytes) {
  const line = '中文字节集 Plimsett 1234567890，全角１２３；';
  const unit = Buffer.from(line.repeat(64) + '\r\n');
  const handle = fs.openSync(file, 'w');
  let written = 0;
  while (written < bytes) {
    const piece = unit.subarray(0, Math.min(unit.length, bytes - written));
    fs.writeSync(handle, piece);
    written += piece.length;
  }
  fs.closeSync(handle);
}

// Clicks `button` and, while its conversion runs, samples the progress bar
// at each frame the page paints and types into a field; returns the
// progress values painted. A page whose thread is kept busy paints few
// frames.
async function watch(page, button) {
  await page.evaluate(() => {
    window.progressSeen = [];
    const sample = () => {
      const busy = !document.getElementById('busy').hidden;
      if (busy) window.progressSeen.push(document.getElementById('progress').value);
      if (busy || window.progressSeen.length === 0) requestAnimationFrame(sample);
    };
    requestAnimationFrame(sample);
  });
  await page.click(button);
  let typed = 0;
  while (!(await page.evaluate(() => document.getElementById('busy').hidden))) {
    // The page answers: a key typed now is in the field now.
    await page.focus('decoded-text');
    await page.type('x');
    ++typed;
    assert.equal((await field(page, 'decoded-text')).length, typed, 'typing while the worker converts');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  console.log(`typed ${typed} keys while it ran`);
  return page.evaluate(() => window.progressSeen);
}

// The browser's file picker, which a test cannot click, answered with a
// file of the origin's private file system; declined while
// window.pickerDeclines is set.
function pickFilesPrivately() {
  window.showSaveFilePicker = async ({ suggestedName }) => {
    if (window.pickerDeclines) throw new DOMException('declined', 'AbortError');
    const folder = await navigator.storage.getDirectory();
    return folder.getFileHandle(suggestedName, { create: true });
  };
}

// `length` bytes at `offset` of a file of the origin's private file system.
function privateFileBytes(page, name, offset, length) {
  return page.evaluate(async (n, at, count) => {
    const file = await (await (await navigator.storage.getDirectory()).getFileHandle(n)).getFile();
    const bytes = new Uint8Array(await file.slice(at, at + count).arrayBuffer());
    return { size: file.size, text: Array.from(bytes, (b) => String.fromCharCode(b)).join('') };
  }, name, offset, length);
}

// The numbers of a byte-set text, as the page counts them.
function numbersIn(byteSet) {
  let numbers = 1;
  for (const byte of byteSet) if (byte === 0x2C) ++numbers;
  return numbers.toLocaleString('zh-CN');
}

function fileBytes(file, offset, length) {
  const buffer = Buffer.alloc(length);
  const handle = fs.openSync(file, 'r');
  const read = fs.readSync(handle, buffer, 0, length, offset);
  fs.closeSync(handle);
  return buffer.subarray(0, read).toString('latin1');
}

groups.big_text = () => withBrowser(async (browser) => {
  fs.mkdirSync(OUT, { recursive: true });
  const file = path.join(OUT, 'big.txt');
  writeBigText(file, 100 * 1000 * 1000);
  const reference = path.join(OUT, 'big.byte-set.txt');
  const done = spawnSync(BYTESETTEXT, ['encode', '--code-page', '936', file, '-o', reference]);
  assert.equal(done.status, 0, String(done.stderr));
  const expectedSize = fs.statSync(reference).size;

  // chromium lets a page write a file the user picks: served, where the
  // page has a private file system to stand in for that file, a file this
  // long converts straight into a file. The others keep the result in the
  // page, from disk.
  const picker = engine === 'chromium';
  const { url, close } = await serve();
  try {
    const page = picker ? await openPage(browser, url, { beforeLoad: pickFilesPrivately }) : await openPage(browser);
    await openFile(page, 'open-text', file);
    if (picker) {
      await page.evaluate(() => { window.pickerDeclines = true; });
      await press(page, 'encode');
      assert.match(await text(page, 'status'), /^没有转换/);
      await page.evaluate(() => { window.pickerDeclines = false; });
    }

    await setField(page, 'decoded-text', '');
    const seen = await watch(page, 'encode');
    console.log(`progress seen: ${seen.length} samples, ${seen.map((v) => v.toFixed(2)).join(' ')}`);
    const moving = seen.filter((v) => v > 0 && v < 1);
    assert.ok(new Set(moving).size >= 3, `the progress bar moved: ${seen}`);
    for (let i = 1; i < seen.length; ++i) assert.ok(seen[i] >= seen[i - 1], 'progress never goes back');
    const start = await field(page, 'byte-set');
    assert.equal(start.length, START_SHOWN);
    assert.equal(start, fileBytes(reference, 0, START_SHOWN));
    if (picker) {
      // Named after the file it was made from.
      assert.match(await text(page, 'status'), /结果已写入文件 big.byte-set.txt，字段里只显示开头/);
      // The file written is bytesettext's: its size, and its bytes at the
      // start, in the middle and at the end.
      for (const offset of [0, Math.floor(expectedSize / 2) - 1000, expectedSize - 5000]) {
        const written = await privateFileBytes(page, 'big.byte-set.txt', offset, 4096);
        assert.equal(written.size, expectedSize);
        assert.equal(written.text, fileBytes(reference, offset, 4096), `the result at ${offset}`);
      }
      // The result converts back from the file it was written to.
      await page.evaluate(() => { window.pickerDeclines = true; });
      await press(page, 'decode');
      assert.match(await text(page, 'status'), /^没有转换/);
    } else {
      assert.match(await text(page, 'status'), new RegExp(`结果 ${numbersIn(fs.readFileSync(reference))} 个数，即代码页中的 \\S+ 字节。 结果太长`));
    }

    // 100 MB of text, CR LF in the text converted. No one types 100 MB:
    // such a text reaches a field by pasting, which the page keeps itself,
    // the field showing its start; so it comes in every engine. Put into
    // the field by a script, 100 MB are laid out whole: chromium does so in
    // seconds, so there the field's own text of that size is converted too;
    // firefox lays it out again at every change of the page around it, for
    // 10-20 s each time, and WebKit's web process spends most of a minute
    // on it and has crashed doing so.
    const line = '中文字节集 Plimsett 1234567890，全角１２３；'.repeat(64);
    const lines = Math.ceil(100e6 / Buffer.byteLength(line + '\r\n'));
    const typedFile = path.join(OUT, 'typed.txt');
    fs.writeFileSync(typedFile, (line + '\r\n').repeat(lines));
    const typed = bytesettext(['encode', '--code-page', '936', typedFile]);
    fs.rmSync(typedFile);
    assert.equal(typed.status, 0, typed.err);
    for (const way of engine === 'chromium' ? ['pasted', 'in the field'] : ['pasted']) {
      // A field showing the start of a file takes no paste: emptied first.
      await setField(page, 'text', '');
      if (way === 'pasted') {
        await page.paste('text', line + '\r\n', lines);
        await page.waitFor(() => document.getElementById('status').textContent.startsWith('已粘贴'));
        const shown = lf((line + '\r\n').repeat(Math.ceil((START_SHOWN) / line.length))).slice(0, START_SHOWN);
        assert.equal(await field(page, 'text'), shown, 'the start of the paste shown');
      } else {
        // The field lays out its 100 MB once, for seconds, before the
        // click: what is watched is the conversion. LF there.
        await page.evaluate(async (text, count) => {
          const field = document.getElementById('text');
          field.value = (text + '\n').repeat(count);
          field.dispatchEvent(new Event('input', { bubbles: true }));
          await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        }, line, lines);
      }
      await setField(page, 'decoded-text', '');
      const typedSeen = await watch(page, 'encode');
      console.log(`${way}, progress seen: ${typedSeen.map((v) => v.toFixed(2)).join(' ')}`);
      assert.ok(new Set(typedSeen.filter((v) => v > 0 && v < 1)).size >= 2, `the progress bar moved (${way}): ${typedSeen}`);
      // Counted as the numbers, which are the text's bytes in the code page.
      const counted = numbersIn(typed.out);
      assert.match(await text(page, 'status'), new RegExp(`结果 ${counted} 个数，即代码页中的 ${counted} 字节。 结果太长`), way);
      assert.equal(await field(page, 'byte-set'), typed.out.subarray(0, START_SHOWN).toString('latin1'), way);
    }
    await setField(page, 'text', '');

    // Cancel: the field keeps what it had, and the next conversion runs.
    if (picker) await page.evaluate(() => { window.pickerDeclines = false; });
    await setField(page, 'byte-set', 'kept');
    await openFile(page, 'open-text', file);
    // Cancelled from within the page once the progress bar has moved, so
    // that a click sent from here cannot come after the end.
    await page.evaluate(async () => {
      document.getElementById('encode').click();
      while (document.documentElement.dataset.phase !== 'converting' || !(document.getElementById('progress').value > 0.05)) {
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
      document.getElementById('cancel').click();
    });
    await idle(page);
    assert.equal(await text(page, 'status'), '已取消。');
    assert.equal(await field(page, 'byte-set'), 'kept');
    assert.equal(await convert(page, { codePage: 936, text: '中' }), '214,208');
    await noErrors(page);
  } finally {
    close();
    fs.rmSync(file);
    fs.rmSync(reference);
  }
});

// ---- Files in and out, against bytesettext.

groups.files = () => withBrowser(async (browser) => {
  fs.mkdirSync(OUT, { recursive: true });
  const page = await openPage(browser);
  const save = (_, id) => page.save(id);
  // Several chunks, with a character cut by each chunk boundary, a BOM and
  // CR LF; its byte-set text is longer than a field shows.
  const parts = [Buffer.from('\uFEFF')];
  let length = 3;
  for (const end of CHUNK_ENDS.slice(0, 3)) {
    const cut = Buffer.from('中文字节集\r\n' + '１２３é€'.repeat(1000));
    parts.push(Buffer.from('x'.repeat(end - 1 - length)), cut);
    length = end - 1 + cut.length;
  }
  const source = path.join(OUT, 'text.txt');
  fs.writeFileSync(source, Buffer.concat(parts));

  await openFile(page, 'open-text', source);
  await press(page, 'encode');
  const byteSet = await save(page, 'save-byte-set');
  const encoded = bytesettext(['encode', '--code-page', '936', source]);
  assert.equal(encoded.status, 0, encoded.err);
  assert.ok(byteSet.equals(encoded.out), 'the saved byte-set text is bytesettext\'s');
  assert.ok(byteSet.length > (1 << 20));

  // The saved file opened into the byte-set field, converted back, saved.
  const byteSetFile = path.join(OUT, 'byte-set.txt');
  fs.writeFileSync(byteSetFile, byteSet);
  await openFile(page, 'open-byte-set', byteSetFile);
  await press(page, 'decode');
  const decoded = await save(page, 'save-decoded-text');
  const reference = bytesettext(['decode', '--code-page', '936', byteSetFile]);
  assert.equal(reference.status, 0, reference.err);
  assert.ok(decoded.equals(reference.out), 'the saved text is bytesettext\'s');
  assert.ok(decoded.equals(fs.readFileSync(source).subarray(3)), 'the text came back without its BOM');

  // A long result decodes from the whole, not from the start in the field.
  await press(page, 'decode');
  assert.ok((await save(page, 'save-decoded-text')).equals(decoded));

  // A file dropped onto a field.
  await page.evaluate(() => {
    const target = document.getElementById('byte-set');
    const data = new DataTransfer();
    data.items.add(new File(['97,98,13,10'], 'dropped.txt'));
    target.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  });
  await page.waitFor(() => document.getElementById('status').textContent.startsWith('已打开 dropped.txt'));
  await press(page, 'decode');
  assert.ok((await save(page, 'save-decoded-text')).equals(Buffer.from('ab\r\n')), 'CR LF kept in the saved text');
  // Typing into a field lets go of the file.
  await setField(page, 'byte-set', '99');
  await press(page, 'decode');
  assert.equal(await field(page, 'decoded-text'), 'c');
  await noErrors(page);
}, { downloads: true });

// ---- Long pastes: kept by the page, not by the field.

// Pastes `count` times `unit`, then `end`, into field `id`; whether the
// page took the paste from the field, keeping it itself.
async function paste(page, id, unit, count, end = '') {
  await setField(page, id, '');
  await page.evaluate(() => { document.getElementById('status').textContent = ''; });
  await page.paste(id, unit, count, end);
  await page.waitFor((fieldId) => document.getElementById(fieldId).value !== '', id);
  const kept = (await text(page, 'status')).startsWith('已粘贴');
  const shown = await field(page, id);
  const whole = lf(unit.repeat(count) + end);
  if (kept) {
    assert.equal(shown, whole.slice(0, START_SHOWN), 'the start of the paste shown');
  } else {
    assert.ok(shown === whole, 'the paste in the field');
  }
  return kept;
}

groups.paste = () => withBrowser(async (browser) => {
  fs.mkdirSync(OUT, { recursive: true });
  const page = await openPage(browser);
  const MiB = 1 << 20;
  // 1 MiB of UTF-8 is the line: a character fewer stays in the field.
  const han = '中';  // three bytes
  assert.equal(await paste(page, 'text', han, Math.floor(MiB / 3)), false, 'a paste of 1 MiB less 1 byte');
  assert.equal(await paste(page, 'text', han, Math.ceil(MiB / 3)), true, 'a paste of 1 MiB and 2 bytes');
  const length = Math.ceil(MiB / 3).toLocaleString('zh-CN');
  assert.match(await text(page, 'status'), new RegExp(`^已粘贴 ${length} 个字符；字段里只显示开头`));
  // As a file opened into the field: read only, said in the field's own area.
  assert.equal(await page.evaluate(() => document.getElementById('text').readOnly), true);
  const note = await page.evaluate(() => {
    const said = document.getElementById('text-partial');
    return { hidden: said.hidden, text: said.textContent, beside: said.parentElement.contains(document.getElementById('text')) };
  });
  assert.deepEqual([note.hidden, note.beside], [false, true]);
  assert.match(note.text, new RegExp(`只显示开头；整个粘贴的文本共 ${length} 个字符，转换也用整个粘贴的文本`));
  assert.equal(await paste(page, 'text', 'a', MiB), true, 'a paste of 1 MiB of ASCII');

  // Text of 60% ASCII and 40% Chinese over several of the worker's chunks,
  // with a character that 936 lacks near the end: the field shows the
  // start, the conversion takes all of it, CR LF or LF as chosen.
  const unit = 'Plimsett 1234567890 中文字节集转换\r\n';
  const count = Math.ceil(3 * MiB / Buffer.byteLength(unit));
  for (const lineBreak of ['crlf', 'lf']) {
    await choose(page, 'line-break', lineBreak);
    await setField(page, 'byte-set', 'old');
    assert.equal(await paste(page, 'text', unit, count, '😀'), true);
    await press(page, 'encode');
    // bytesettext refuses the emoji, which the page writes as ? (63).
    const source = unit.repeat(count);
    const reference = bytesettext(['encode', '--code-page', '936'], lineBreak === 'crlf' ? source : lf(source));
    assert.equal(reference.status, 0, reference.err);
    const whole = Buffer.concat([reference.out, Buffer.from(',63')]);
    assert.ok((await page.save('save-byte-set')).equals(whole), `the whole paste converted (${lineBreak})`);
    assert.equal(await field(page, 'byte-set'), whole.subarray(0, START_SHOWN).toString('latin1'));
    assert.match(await text(page, 'notes'), /U\+1F600/);
  }

  // A CR LF cut by the worker's chunks of text is one line break.
  for (const lineBreak of ['crlf', 'lf']) {
    await choose(page, 'line-break', lineBreak);
    assert.equal(await paste(page, 'text', 'a', TEXT_CHUNK - 1, '\r\n' + 'b'.repeat(MiB)), true);
    await press(page, 'encode');
    const expected = bytesettext(['encode'], 'a'.repeat(TEXT_CHUNK - 1) + (lineBreak === 'crlf' ? '\r\n' : '\n') + 'b'.repeat(MiB));
    assert.ok((await page.save('save-byte-set')).equals(expected.out), `CR LF across chunks (${lineBreak})`);
  }

  // Every kind of line break a clipboard holds: a lone CR ending a chunk,
  // CR LF, LF, CR CR, and a CR ending the paste, each one line break as
  // in a field, then written as chosen.
  const mixed = 'a'.repeat(TEXT_CHUNK - 1) + '\r' + 'x\ny\r\n\r\rz' + 'b'.repeat(TEXT_CHUNK - 9) + '\r'
    + '\n' + 'c'.repeat(MiB) + '\n\r';
  for (const lineBreak of ['crlf', 'lf']) {
    await choose(page, 'line-break', lineBreak);
    assert.equal(await paste(page, 'text', mixed, 1), true);
    await press(page, 'encode');
    const asField = lineBreak === 'crlf' ? lf(mixed).replace(/\n/g, '\r\n') : lf(mixed);
    assert.ok((await page.save('save-byte-set')).equals(bytesettext(['encode'], asField).out),
      `the line breaks of the paste (${lineBreak})`);
  }

  // Into the byte-set field: decoded whole.
  assert.equal(await paste(page, 'byte-set', '214,208,97,', MiB / 8), true);
  await press(page, 'decode');
  assert.ok((await page.save('save-decoded-text')).equals(Buffer.from('中a'.repeat(MiB / 8))));

  // Into the decoded-text field: saved and copied whole, its line breaks
  // LF as a field makes them.
  const lines = 'Plimsett 中文\r\n'.repeat(MiB / 8) + 'end\r';
  assert.equal(await paste(page, 'decoded-text', lines, 1), true);
  assert.match(await text(page, 'decoded-text-partial'), /整个粘贴的文本共 .* 个字符，可保存或复制/);
  assert.ok((await page.save('save-decoded-text')).equals(Buffer.from(lf(lines))), 'the whole paste saved');
  await recordCopies(page, { refuseApi: true });
  const copiedBefore = (await page.evaluate(() => window.copied)).length;
  const said = await copyWith(page, 'copy-decoded-text');
  // WebKit lets the copy command run only at once after the click.
  if (engine === 'webkit' && said.startsWith('复制失败')) {
    assert.equal((await page.evaluate(() => window.copied)).length, copiedBefore);
  } else {
    assert.equal(said, `已复制 ${lf(lines).length.toLocaleString('zh-CN')} 个字符。`);
    assert.ok(await page.evaluate((w) => window.copied[window.copied.length - 1] === w, lf(lines)));
  }
  // The clipboard API again, for the next paste.
  await page.evaluate(() => { delete navigator.clipboard; });

  // Typing changes nothing; let go of, the field is again what it shows.
  await paste(page, 'text', han, MiB);
  const shown = await field(page, 'text');
  await page.focus('text');
  await page.press('End');
  await page.type('x');
  assert.equal(await field(page, 'text'), shown);
  await page.evaluate(() => document.querySelector('#text-partial .release').click());
  assert.equal(await page.evaluate(() => document.getElementById('text').readOnly), false);
  await page.type('x');
  await press(page, 'encode');
  assert.equal(await field(page, 'byte-set'), '120');
  await noErrors(page);
}, { downloads: true });

// ---- The keyboard.

groups.keyboard = () => withBrowser(async (browser) => {
  const page = await openPage(browser);
  const focused = () => page.evaluate(() => document.activeElement.id);
  // The window's focus order.
  const order = ['encode', 'text', 'byte-set', 'decode', 'decoded-text'];
  await page.focus('encode');
  for (const id of order.slice(1)) {
    await page.press('Tab');
    assert.equal(await focused(), id);
  }
  for (const id of order.slice(0, -1).reverse()) {
    await page.press('Tab', { shift: true });
    assert.equal(await focused(), id);
  }
  // Then the page's own controls, the code page first.
  await page.focus('decoded-text');
  await page.press('Tab');
  assert.equal(await focused(), 'code-page');

  // Enter submits nothing and reloads nothing.
  await page.evaluate(() => { window.stillHere = true; });
  await setField(page, 'byte-set', 'unchanged');
  for (const id of ['text', 'byte-set', 'decoded-text']) {
    await page.focus(id);
    await page.press('Enter');
  }
  assert.equal(await page.evaluate(() => window.stillHere), true);
  assert.equal(await field(page, 'byte-set'), 'unchanged\n');
  assert.equal(await page.evaluate(() => location.href), PAGE_URL);
  // Space on the focused button converts.
  await setField(page, 'text', 'ab');
  await page.focus('encode');
  await page.press('Space');
  await idle(page);
  assert.equal(await field(page, 'byte-set'), '97,98');
  await noErrors(page);
});

// ---- The picture for the README.

groups.screenshot = () => withBrowser(async (browser) => {
  const page = await openPage(browser);
  await convert(page, { codePage: 936, text: '中文abc' });
  await press(page, 'decode');
  await page.focus('decode');
  fs.mkdirSync(OUT, { recursive: true });
  const file = path.join(OUT, 'page.png');
  await page.screenshot(file);
  const png = fs.readFileSync(file);
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
  console.log(`screenshot: ${file} (${png.readUInt32BE(16)} x ${png.readUInt32BE(20)})`);
  await noErrors(page);
});

groups.forms = require('./form_cases')({
  engine, OUT, PAGE_URL, field, text, pick, choose, setField, press, openFile, noErrors, withBrowser, openPage, loadAfresh, bytesettext,
});

groups.selection = require('./selection_cases')({ field, choose, setField, press, noErrors, withBrowser, openPage });

Object.assign(groups, require('./state_groups')({
  engine, OUT, PAGE, START_SHOWN, TEXT_CHUNK, PAGE_URL, field, text, press, idle, pick, choose, setField, openFile, noErrors,
  bytesettext, recordCopies, recordDownloads, lastDownload, notesOf, withBrowser, openPage, gateReads,
}));

const group = process.argv[3];
if (!drivers.ENGINES.includes(engine) || !groups[group]) {
  console.error(`usage: page_test.js ${drivers.ENGINES.join('|')} ${Object.keys(groups).join('|')}`);
  process.exit(2);
}
// WebKitGTK's web process now and then crashes on this busy machine (it
// has, in the paste and long-text groups, never twice in a row): a group
// whose browser crashed runs once more, in a new browser; a second crash,
// or any other failure, fails it.
async function run() {
  try {
    await groups[group]();
  } catch (error) {
    if (error instanceof drivers.Missing || drivers.crashes() === 0) throw error;
    console.log(`${engine} ${group}: the browser's web process crashed (${String(error).split('\n')[0]}); once more:`);
    const before = drivers.crashes();
    try {
      await groups[group]();
    } catch (again) {
      if (drivers.crashes() > before) console.log(`${engine} ${group}: it crashed again`);
      throw again;
    }
  }
}

run().then(() => console.log(`${engine} ${group}: passed`), (error) => {
  if (error instanceof drivers.Missing) {
    console.log(`${engine} ${group}: skipped: ${error.message}`);
    process.exitCode = SKIPPED;
    return;
  }
  console.error(error);
  process.exitCode = 1;
});
