'use strict';
// The page: the window's three fields and two buttons, a code page to
// choose, files in and out. Every conversion runs in the worker (worker.js)
// through the module; this script only shows and asks.

const $ = (id) => document.getElementById(id);
const fields = { text: $('text'), byteSet: $('byte-set'), decodedText: $('decoded-text') };
const status = $('status');
const notesList = $('notes');

// ---- What a field stands for.

// What a field stands for when it is not simply its text: a file opened
// into it or a result too long to show, and the exact text of a result
// (a field turns CR LF into LF).
//   {blob, name, encoding, partial} | {text}
// `encoding` is the blob's: 'utf-8' (results), 'utf-16le', 'utf-16be' or
// 'code-page'; `partial`: the field shows only the start.
const sources = new Map();

// Where a field shows only the start of what it stands for, it is read
// only, so that nothing typed there can stand for the whole; the note in
// the field's own area says so and offers to let go of the rest.
function setSource(field, source) {
  if (source) sources.set(field, source);
  else sources.delete(field);
  const partial = Boolean(source && source.partial);
  field.readOnly = partial;
  const note = $(field.id + '-partial');
  note.hidden = !partial;
  note.replaceChildren();
  if (!partial) return;
  const offered = field === fields.text ? '' : '可保存或复制，';
  const said = source.saved
    ? `只显示开头；整个结果（${source.size}）已写入文件 ${source.saved}。`
    : `只显示开头；整个${source.what}共 ${source.size}，${offered}转换也用整个${source.what}。`;
  const release = document.createElement('button');
  release.type = 'button';
  release.className = 'release';
  release.textContent = '清空后输入';
  release.addEventListener('click', () => {
    field.value = '';
    setSource(field, null);
    field.focus();
  });
  note.append(said + ' ', release);
}

// The name a field's result is saved under comes from the file its text
// came from, if any.
const savedNames = new Map();  // field -> the opened file's name, without its ending

for (const field of Object.values(fields)) {
  field.addEventListener('input', () => {
    setSource(field, null);
    savedNames.delete(field);
  });
}

function baseName(name) {
  return name.replace(/\.byte-set\.txt$/i, '').replace(/\.[^.]*$/, '') || name;
}

// ---- The worker.

const moduleBytes = Uint8Array.from(atob($('module').textContent.trim()), (c) => c.charCodeAt(0));
const compiled = WebAssembly.compile(moduleBytes);
const workerUrl = URL.createObjectURL(new Blob([$('worker-source').textContent], { type: 'text/javascript' }));
let worker = null;
let ready = null;
let running = null;  // {id, resolve, reject, onProgress}
let nextId = 1;

function startWorker() {
  worker = new Worker(workerUrl);
  ready = new Promise((resolve, reject) => {
    worker.onmessage = (event) => {
      const message = event.data;
      if (message.ready) {
        resolve(message.ready);
        return;
      }
      if (!running || message.id !== running.id) return;
      if (message.output) running.output.push(message.output);
      else if ('progress' in message) {
        running.onProgress(message.progress);
        running.taken();
      } else if (message.done) running.resolve(message.done);
      else if ('failed' in message) running.reject(new Error(message.failed));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      const error = new Error(event.message || '转换失败');
      if (running) running.reject(error);
      reject(error);
    };
  });
  compiled.then((module) => worker.postMessage({ module }));
}

function restartWorker() {
  worker.terminate();
  startWorker();
}

// The worker reads no Blob (see worker.js): a file's bytes are read here,
// a chunk at a time, and handed over, a few chunks ahead of the worker.
// The first chunk is short, so that the worker starts at once; the chunks
// then grow, as fewer reads of a file cost less.
const FIRST_CHUNK = 1 << 20;
const CHUNK = 8 << 20;
const CHUNKS_AHEAD = 2;

async function handOver(job, blob) {
  let ahead = 0;
  let taken = null;
  job.taken = () => {
    --ahead;
    if (taken) taken();
  };
  let at = 0;
  let size = FIRST_CHUNK;
  do {
    const chunk = await blob.slice(at, at + size).arrayBuffer();
    size = Math.min(2 * size, CHUNK);
    if (running !== job) return;
    at += chunk.byteLength;
    while (ahead >= CHUNKS_AHEAD) await new Promise((resolve) => { taken = resolve; });
    if (running !== job) return;
    ++ahead;
    worker.postMessage({ id: job.id, chunk, last: at >= blob.size }, [chunk]);
  } while (at < blob.size);
}

// Runs `request` on its `blob` where it has one, else on its text; the
// result's bytes come back in `output`.
async function runInWorker({ blob, ...request }, onProgress = () => {}) {
  await ready;
  const id = nextId++;
  const output = [];
  const result = await new Promise((resolve, reject) => {
    running = { id, resolve, reject, onProgress, output, taken: () => {} };
    worker.postMessage(blob ? { id, ...request, size: blob.size } : { id, ...request });
    if (blob) handOver(running, blob).catch(reject);
  }).finally(() => { running = null; });
  if (!result.saved) madeWhenAsked(result, output);
  return result;
}

// A result's bytes become one Blob only when something asks for it
// (saving, copying, converting from it): that copies them all (0.05-0.2 s
// for 100 MB), which need not delay showing the result.
function madeWhenAsked(holder, parts) {
  let blob = null;
  Object.defineProperty(holder, 'blob', {
    enumerable: true,
    get() {
      if (!blob) {
        blob = new Blob(parts, { type: 'text/plain;charset=utf-8' });
        parts = null;
      }
      return blob;
    },
  });
  return holder;
}

// ---- Words.

function describeSize(bytes) {
  return bytes < 1024 ? `${bytes} 字节` : bytes < (1 << 20)
    ? `${(bytes / 1024).toFixed(1)} KiB` : `${(bytes / (1 << 20)).toFixed(1)} MiB`;
}

const count = (n) => n.toLocaleString('zh-CN');

function hex(value, length) {
  const bytes = [];
  for (let i = length - 1; i >= 0; --i) bytes.push(((value >>> (8 * i)) & 0xFF).toString(16).toUpperCase().padStart(2, '0'));
  return bytes.join(' ');
}

function character(value) { return 'U+' + value.toString(16).toUpperCase().padStart(4, '0'); }

// The bytes a value of a piece gives: least significant first, less the zeros.
function valueBytes(value) {
  const bytes = [];
  for (let rest = value >>> 0; rest !== 0; rest = Math.floor(rest / 256)) {
    if (rest % 256 !== 0) bytes.push((rest % 256).toString(16).toUpperCase().padStart(2, '0'));
  }
  return bytes.length === 0 ? '不产生字节' : `读作字节 ${bytes.join(' ')}`;
}

// A piece as a note shows it: its text, where line breaks and tabs would
// be lost, written as they are typed.
function pieceText(note) {
  const shown = note.text.replace(/\r/g, '\\r').replace(/\n/g, '\\n').replace(/\t/g, '\\t');
  return `“${shown}${note.length ? '……' : ''}”`;
}

// One line for each note of module.cpp.
function describeNote(note, page) {
  const piece = () => `第 ${note.position} 个字符起的片段 ${pieceText(note)}`;
  const signed = note.value | 0;
  switch (note.kind) {
    case 1: return `第 ${note.position} 个字符 ${character(note.value)} 在代码页 ${page} 中没有字节，写作 ?（63）`;
    case 2: return `偏移 ${note.position} 处的字节 ${hex(note.value, note.length)} 不是 UTF-8，写作 ?（63）`;
    case 3: return `所得字节中偏移 ${note.position} 处的字节 ${hex(note.value, note.length)} 不是代码页 ${page} 的字符，显示为 U+FFFD`;
    case 4: return `第 ${note.position} 个字符是 U+0000，文本中不能有零，已略去`;
    case 5: return `${piece()}没有数，不产生字节`;
    case 6: return `${piece()}只读了开头的数 ${signed}（${valueBytes(note.value)}），其后的内容没有读`;
    case 7: return `${piece()}的数不在 1～255 之内，${valueBytes(note.value)}`;
    case 8: return `${piece()}是 0，即零字节，文本中不能有零，不产生字节`;
    default: return `未知的注记 ${note.kind}`;
  }
}

// Whether a piece read only in part looks like numbers separated by
// something other than a comma: "97 98", "97\n98", "97，98", "97;98".
const SEPARATED = /^[\s\u3000]*[+\-＋－]?[0-9０-９]+[\s\u3000;；，、]+[+\-＋－]?[0-9０-９]/;

function showNotes(result, page, decode) {
  notesList.replaceChildren(...result.notes.map((note) => {
    const item = document.createElement('li');
    item.textContent = describeNote(note, page);
    return item;
  }));
  if (result.noteCount > result.notes.length) {
    const more = document.createElement('li');
    more.textContent = `……另有 ${result.noteCount - result.notes.length} 处`;
    notesList.append(more);
  }
  const separated = result.notes.some((note) => note.kind === 6 && SEPARATED.test(note.text));
  if (decode && separated && !$('more-separators').checked) {
    const hint = document.createElement('li');
    hint.className = 'hint';
    const again = document.createElement('button');
    again.type = 'button';
    again.id = 'read-with-separators';
    again.textContent = '把空白、换行、，和 ; 也当作分隔再读一次';
    again.addEventListener('click', () => {
      $('more-separators').checked = true;
      convert(true);
    });
    hint.append('只有半角逗号“,”分隔数字；这些数字像是用空白、换行、“，”或“;”分隔的。 ', again);
    notesList.prepend(hint);
    // The notes are still counted from 1 after it.
    if (hint.nextElementSibling) hint.nextElementSibling.value = 1;
  }
}

// ---- The code page: chosen, remembered in this browser, or asked for by
// the address (#cp=932), which wins.

const CODE_PAGE_NAMES = {
  874: '泰文', 932: '日文 (Shift-JIS)', 936: '简体中文 (GBK)', 949: '韩文 (UHC)', 950: '繁体中文 (Big5)',
  1250: '中欧', 1251: '西里尔文', 1252: '西欧 (Latin-1)', 1253: '希腊文', 1254: '土耳其文',
  1255: '希伯来文', 1256: '阿拉伯文', 1257: '波罗的海文', 1258: '越南文', 54936: 'GB18030-2022',
  65001: 'UTF-8',
};
const REMEMBERED = 'plimsett.codePage';

function codePage() { return Number($('code-page').value); }

function addressCodePage() {
  const asked = /(?:^#|&)cp=(\d+)/.exec(location.hash);
  return asked ? asked[1] : null;
}

function remembered() {
  try { return localStorage.getItem(REMEMBERED); } catch { return null; }
}

function chooseCodePage(value) {
  const chooser = $('code-page');
  if (value === null || !Array.from(chooser.options).some((option) => option.value === value)) return false;
  chooser.value = value;
  return true;
}

$('code-page').addEventListener('change', () => {
  try { localStorage.setItem(REMEMBERED, $('code-page').value); } catch { /* not kept: nothing lost */ }
  rereadFiles();
});
window.addEventListener('hashchange', () => {
  if (chooseCodePage(addressCodePage())) rereadFiles();
});

// ---- Conversions.

const busy = $('busy');
const progress = $('progress');
const buttons = [$('encode'), $('decode')];
let cancelled = false;
let startedBy = null;  // the button of the conversion running

// What a field holds, as the worker takes it. A field's own line breaks
// are LF; the worker writes them as CR LF where `crlf` says so.
function sourceOf(field, lineBreaks) {
  const source = sources.get(field);
  if (source && source.blob) return { blob: source.blob, encoding: source.encoding };
  if (source && source.pasted) {
    return { text: source.text, crlf: lineBreaks && $('line-break').value === 'crlf', pasted: true };
  }
  if (source) return { text: source.text };
  return { text: field.value, crlf: lineBreaks && $('line-break').value === 'crlf' };
}

// A file at least this long converts straight into a file the user picks,
// where the browser lets a page write one: its result never has to fit in
// memory.
const STRAIGHT_TO_FILE = 64 << 20;

// Where to write the result of `source`, or null to keep it in the page;
// undefined when the user declined to pick a file.
async function targetFor(source, name) {
  if (!source.blob || source.blob.size < STRAIGHT_TO_FILE || !window.showSaveFilePicker) return null;
  try {
    return await window.showSaveFilePicker({ suggestedName: name });
  } catch (error) {
    if (error.name === 'AbortError') return undefined;
    throw error;
  }
}

function saveName(field) {
  const base = savedNames.get(field);
  if (field === fields.byteSet) return base ? `${base}.byte-set.txt` : 'byte-set.txt';
  return base ? `${base}.txt` : 'text.txt';
}

function isBusy() {
  return running || buttons.some((b) => b.getAttribute('aria-disabled') === 'true');
}

async function convert(decode) {
  await rereading;
  if (isBusy()) {
    status.textContent = '正在转换，请稍候或取消。';
    return;
  }
  const from = decode ? fields.byteSet : fields.text;
  const to = decode ? fields.decodedText : fields.byteSet;
  const page = codePage();
  const source = sourceOf(from, !decode);
  // The result is saved under the opened file's name, or under that of
  // the result it was made from.
  const held = sources.get(from);
  const base = held && held.opened ? baseName(held.name) : savedNames.get(from);
  if (base) savedNames.set(to, base);
  else savedNames.delete(to);
  const name = saveName(to);
  startedBy = decode ? $('decode') : $('encode');
  buttons.forEach((b) => b.setAttribute('aria-disabled', 'true'));
  progress.value = 0;
  busy.hidden = false;
  status.textContent = '正在转换……';
  notesList.replaceChildren();
  cancelled = false;
  try {
    const target = await targetFor(source, name);
    if (target === undefined) {
      status.textContent = '没有转换：这个文件很大，结果要直接写入文件，但没有选定保存的位置。';
      return;
    }
    const separators = decode && $('more-separators').checked;
    const request = { mode: decode ? 'decode' : 'encode', codePage: page, separators, ...source, target };
    const result = await runInWorker(request, (fraction) => { progress.value = fraction; });
    const what = decode ? '文本' : '字节集';
    if ('text' in result) {
      to.value = result.text;
      setSource(to, to.value === result.text ? null : { text: result.text });
    } else if (result.saved) {
      to.value = result.start;
      setSource(to, { blob: await target.getFile(), name: result.saved, encoding: 'utf-8', partial: true,
        saved: result.saved, size: describeSize(result.size), what });
    } else {
      to.value = result.start;
      // The result's own Blob, made only when asked for.
      setSource(to, Object.defineProperty({ name, encoding: 'utf-8', partial: true, size: describeSize(result.size), what },
        'blob', { enumerable: true, get: () => result.blob }));
    }
    let line = decode
      ? `完成（代码页 ${page}）：结果 ${count(result.characters)} 个字符，${count(result.bytes)} 字节。`
      : `完成（代码页 ${page}）：结果 ${count(result.bytes)} 个数，即代码页中的 ${count(result.bytes)} 字节。`;
    if (result.saved) line += ` 结果已写入文件 ${result.saved}，字段里只显示开头。`;
    else if (!('text' in result)) line += ` 结果太长，字段里只显示开头；可保存或复制整个结果。`;
    const others = result.noteCount - result.pieceCount;
    if (others > 0) line += ` 有 ${others} 处无法如实转换，见下。`;
    if (result.pieceCount > 0) line += ` 有 ${result.pieceCount} 个片段没有读作一个字节，见下。`;
    status.textContent = line;
    showNotes(result, page, decode);
  } catch (error) {
    if (!cancelled) {
      restartWorker();
      status.textContent = `转换失败：${error.message}`;
    }
  } finally {
    busy.hidden = true;
    buttons.forEach((b) => b.removeAttribute('aria-disabled'));
  }
}

function cancel() {
  if (!running) return;
  cancelled = true;
  running.reject(new Error('cancelled'));
  restartWorker();
  status.textContent = '已取消。';
  if (startedBy) startedBy.focus();
}

$('encode').addEventListener('click', () => convert(false));
$('decode').addEventListener('click', () => convert(true));
$('cancel').addEventListener('click', cancel);
document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape' && running) {
    event.preventDefault();
    cancel();
  }
});
// Enter submits nothing: the fields are in a form only for their order.
$('window').addEventListener('submit', (event) => event.preventDefault());

// ---- Files.

const FILE_START_SHOWN = 16 << 10;
const ENCODING_NAMES = { 'utf-8': 'UTF-8', 'utf-16le': 'UTF-16 LE', 'utf-16be': 'UTF-16 BE' };
let openInto = null;
const openedFiles = new Map();  // field -> the file opened into it

function encodingName(encoding) {
  return ENCODING_NAMES[encoding] || `代码页 ${codePage()}`;
}

// Whether the whole of `file` is UTF-8.
async function isUtf8(file) {
  const decoder = new TextDecoder('utf-8', { fatal: true });
  const step = 8 << 20;
  try {
    for (let at = 0; at < file.size; at += step) {
      decoder.decode(new Uint8Array(await file.slice(at, at + step).arrayBuffer()), { stream: true });
    }
    decoder.decode();
    return true;
  } catch {
    return false;
  }
}

// A byte-order mark says; otherwise UTF-8 where the whole file is, else
// the code page chosen: what a text file saved on Windows is.
async function encodingOf(file) {
  const chosen = $('file-encoding').value;
  if (chosen !== 'auto') return chosen;
  const head = new Uint8Array(await file.slice(0, 3).arrayBuffer());
  if (head[0] === 0xEF && head[1] === 0xBB && head[2] === 0xBF) return 'utf-8';
  if (head[0] === 0xFF && head[1] === 0xFE) return 'utf-16le';
  if (head[0] === 0xFE && head[1] === 0xFF) return 'utf-16be';
  return await isUtf8(file) ? 'utf-8' : 'code-page';
}

// The text of the start of `file`.
async function startOf(file, encoding) {
  const head = file.slice(0, FILE_START_SHOWN);
  if (encoding !== 'code-page') {
    return new TextDecoder(encoding).decode(new Uint8Array(await head.arrayBuffer()), { stream: true });
  }
  const result = await runInWorker({ mode: 'read', codePage: codePage(), blob: head, encoding });
  return result.text;
}

// `again`: the field's source when it was asked to read its file again;
// what the user typed or opened meanwhile is not overwritten.
async function readInto(field, file, again) {
  if (isBusy()) {
    status.textContent = '正在转换，请稍候或取消。';
    return;
  }
  const encoding = await encodingOf(file);
  const start = await startOf(file, encoding);
  if (again && sources.get(field) !== again) return;
  const partial = file.size > FILE_START_SHOWN;
  field.value = start;
  openedFiles.set(field, file);
  setSource(field, { blob: file, name: file.name, encoding, partial, opened: true, size: describeSize(file.size), what: '文件' });
  savedNames.delete(field);
  notesList.replaceChildren();
  status.textContent = `已打开 ${file.name}（${describeSize(file.size)}，按 ${encodingName(encoding)} 读）；`
    + (partial ? '字段里只显示开头，转换用整个文件。' : '转换用文件的内容。')
    + ' 读法不对时，可在“打开的文件按”中另选。';
}

// After the reading of files or the code page changed: each field that
// still stands for the file opened into it reads it again.
// Files are read one after the other, as the worker reads one at a time,
// and a conversion waits for them.
let rereading = Promise.resolve();

function afterReading(step) {
  const before = rereading;
  rereading = (async () => {
    await before;
    busy.hidden = false;
    try {
      await step();
    } finally {
      busy.hidden = true;
    }
  })();
  return rereading;
}

function openFile(field, file) {
  return afterReading(() => readInto(field, file));
}

function rereadFiles() {
  return afterReading(async () => {
    for (const [field, file] of openedFiles) {
      const source = sources.get(field);
      if (source && source.blob === file) await readInto(field, file, source);
      else openedFiles.delete(field);
    }
  });
}
$('file-encoding').addEventListener('change', rereadFiles);

$('open-text').addEventListener('click', () => { openInto = fields.text; $('open-file').click(); });
$('open-byte-set').addEventListener('click', () => { openInto = fields.byteSet; $('open-file').click(); });
$('open-file').addEventListener('change', (event) => {
  const file = event.target.files[0];
  if (file && openInto) openFile(openInto, file);
  event.target.value = '';
});
for (const field of [fields.text, fields.byteSet]) {
  field.addEventListener('dragover', (event) => {
    if (!event.dataTransfer.types.includes('Files')) return;
    event.preventDefault();
    field.classList.add('dropping');
  });
  field.addEventListener('dragleave', () => field.classList.remove('dropping'));
  field.addEventListener('drop', (event) => {
    field.classList.remove('dropping');
    const file = event.dataTransfer.files[0];
    if (!file) return;
    event.preventDefault();
    openFile(field, file);
  });
}

// ---- Pasting.

// A field lays a long text out again and again, for seconds each time: a
// paste this long (in UTF-8) is kept as the field's source instead, as an
// opened file is: the field shows its start, read only, and saving,
// copying and converting take the whole.
const PASTE_KEPT = 1 << 20;
const PASTE_START_SHOWN = 16 << 10;  // UTF-16 units

function utf8Size(text) {
  let size = text.length;
  for (let i = 0; i < text.length; ++i) {
    const unit = text.charCodeAt(i);
    // Two units of a surrogate pair: two bytes each.
    if (unit >= 0x80) size += unit >= 0x800 && (unit < 0xD800 || unit > 0xDFFF) ? 2 : 1;
  }
  return size;
}

// Kept as pasted: the worker makes its line breaks LF, as a field makes
// them, chunk by chunk off this thread.
function keepPasted(field, text) {
  const start = text.slice(0, 2 * PASTE_START_SHOWN).replace(/\r\n?/g, '\n');
  let end = Math.min(start.length, PASTE_START_SHOWN);
  const last = start.charCodeAt(end - 1);
  if (end < start.length && last >= 0xD800 && last < 0xDC00) --end;
  field.value = start.slice(0, end);
  // Its length as a field counts it, in UTF-16 units: its size in UTF-8
  // would take a pass over all of it on this thread.
  const length = `${count(text.length)} 个字符`;
  setSource(field, { text, pasted: true, partial: true, size: length, what: '粘贴的文本' });
  savedNames.delete(field);
  notesList.replaceChildren();
  status.textContent = `已粘贴 ${length}；字段里只显示开头，转换用整个粘贴的文本。`;
}

for (const field of Object.values(fields)) {
  field.addEventListener('paste', (event) => {
    // A field showing only the start of something takes no paste.
    if (!event.clipboardData || field.readOnly) return;
    const pasted = event.clipboardData.getData('text/plain');
    // Each unit is one to three bytes.
    if (pasted.length * 3 < PASTE_KEPT || (pasted.length < PASTE_KEPT && utf8Size(pasted) < PASTE_KEPT)) return;
    event.preventDefault();
    keepPasted(field, pasted);
  });
}

// A kept text as a field would hold it: a paste's line breaks made LF.
function keptText(source) {
  return source.pasted ? source.text.replace(/\r\n?/g, '\n') : source.text;
}

// The whole of what a field stands for, as its bytes: a file as it was
// opened, a result or typed or pasted text as UTF-8.
function blobOf(field) {
  const source = sources.get(field);
  if (source && source.blob) return source.blob;
  return new Blob([source ? keptText(source) : field.value], { type: 'text/plain;charset=utf-8' });
}

// The whole text a field stands for.
async function textOf(field) {
  const source = sources.get(field);
  if (!source || !source.blob) return source ? keptText(source) : field.value;
  if (source.encoding === 'code-page') {
    const read = await runInWorker({ mode: 'read', codePage: codePage(), blob: source.blob, encoding: 'code-page' });
    return 'text' in read ? read.text : read.blob.text();
  }
  return new TextDecoder(source.encoding || 'utf-8').decode(new Uint8Array(await source.blob.arrayBuffer()));
}

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// A text is saved as UTF-8, or in the chosen code page: its bytes there.
async function save(field) {
  const name = saveName(field);
  if (field === fields.byteSet || $('save-encoding').value !== 'code-page') {
    download(blobOf(field), name);
    return;
  }
  if (isBusy()) {
    status.textContent = '正在转换，请稍候或取消。';
    return;
  }
  const page = codePage();
  try {
    const result = await runInWorker({ mode: 'write', codePage: page, ...sourceOf(field, true) });
    download(result.blob, name);
    status.textContent = result.noteCount > 0
      ? `已按代码页 ${page} 保存 ${name}；有 ${result.noteCount} 处无法如实转换，见下。`
      : `已按代码页 ${page} 保存 ${name}（${describeSize(result.size)}）。`;
    showNotes(result, page, false);
  } catch (error) {
    restartWorker();
    status.textContent = `保存失败：${error.message}`;
  }
}

const COPY_LIMIT = 64 << 20;

// Puts `text` on the clipboard whole, where the clipboard API is refused:
// through the copy event, which takes any text as it is.
function copyThroughEvent(text) {
  let given = false;
  const give = (event) => {
    event.clipboardData.setData('text/plain', text);
    event.preventDefault();
    given = true;
  };
  document.addEventListener('copy', give);
  try {
    return document.execCommand('copy') && given;
  } catch {
    return false;
  } finally {
    document.removeEventListener('copy', give);
  }
}

async function copy(field) {
  const size = blobOf(field).size;
  if (size > COPY_LIMIT) {
    status.textContent = `结果有 ${describeSize(size)}，太大，不便复制；请保存为文件。`;
    return;
  }
  let text;
  try {
    text = await textOf(field);
  } catch (error) {
    restartWorker();
    status.textContent = `复制失败：${error.message}`;
    return;
  }
  const said = `已复制 ${count(Array.from(text).length)} 个字符。`;
  try {
    await navigator.clipboard.writeText(text);
    status.textContent = said;
  } catch (error) {
    status.textContent = copyThroughEvent(text)
      ? said
      : `复制失败：浏览器没有让这个页面使用剪贴板（${error.message}）；剪贴板没有改变。可以“保存”为文件。`;
  }
}

$('save-byte-set').addEventListener('click', () => save(fields.byteSet));
$('save-decoded-text').addEventListener('click', () => save(fields.decodedText));
$('copy-byte-set').addEventListener('click', () => copy(fields.byteSet));
$('copy-decoded-text').addEventListener('click', () => copy(fields.decodedText));

// ---- Start.

startWorker();
ready.then((pages) => {
  const chooser = $('code-page');
  for (const page of pages) {
    const option = document.createElement('option');
    option.value = String(page);
    option.textContent = CODE_PAGE_NAMES[page] ? `${page} ${CODE_PAGE_NAMES[page]}` : String(page);
    chooser.append(option);
  }
  chooser.value = '936';
  chooseCodePage(remembered());
  chooseCodePage(addressCodePage());
  document.documentElement.dataset.ready = 'true';
}, (error) => {
  status.textContent = `页面无法启动：${error.message}`;
});
