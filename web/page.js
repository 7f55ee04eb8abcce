'use strict';
// The page: the window's three fields and two buttons, a code page to
// choose, files in and out. Every conversion runs in the worker (worker.js)
// through the module; this script only shows and asks.
//
// The page is one state (`state` below): what runs (nothing, a reading of
// files or a conversion), the job that runs, what each field stands for,
// and the words shown. Actions change it, and draw() shows it. Encode and
// Decode wait for files being read; any other action that needs the worker
// while something runs is refused with a word; Esc and 取消 cancel what
// runs; a change of the code page or of the reading of files while
// something runs is kept and done when it ends. Every job ends in the
// state, whether it succeeds, fails or is cancelled (docs/page.md has the
// table).

// The module's layout (module.cpp), put here when the page is built.
const MODULE = {} /*@MODULE_LAYOUT@*/;
const KINDS = MODULE.noteKinds;

const $ = (id) => document.getElementById(id);
const fields = { text: $('text'), byteSet: $('byte-set'), decodedText: $('decoded-text') };
const buttons = [$('encode'), $('decode')];

// ---- The state.

// What a field stands for, one of:
//   {kind: 'typed'}                    its own text (LF line breaks)
//   {kind: 'pasted', text, shown, length}  a long paste, with what the field
//                                      held around it; CR LF and CR still in it
//   {kind: 'opened', file, name, encoding, digest, shown}  a file
//   {kind: 'result', text}             a result's exact text (CR LF kept)
//   {kind: 'kept', blob, size, characters, shown}  a long result, kept in the page
//   {kind: 'saved', file, name, size, shown}  a long result written to a file
// Each but 'typed' and 'result' may show only the start of what it stands
// for (`shown`); the field is then read only.
const TYPED = Object.freeze({ kind: 'typed' });

const state = {
  phase: 'starting',   // 'starting', 'idle', 'reading', 'converting', 'broken'
  job: null,           // what runs: {id, kind, button, progress, cancelled, reject}
  sources: new Map(Object.values(fields).map((field) => [field, TYPED])),
  names: new Map(),    // field -> the name its result is saved under, without its ending
  status: '',
  notes: [],           // the list under the status: {text, hint}
  rereadWanted: false, // the reading of files changed while something ran
  queued: null,        // Encode or Decode asked for while files were read: its button
};

const busy = () => state.phase === 'reading' || state.phase === 'converting';

function partialOf(source) {
  return 'shown' in source && source.partial !== false;
}

// The page as the state says. Cheap: called after every change.
const drawn = new Map();  // field -> the source its note under it was drawn for
let drawnNotes = null;

function draw() {
  document.documentElement.dataset.phase = state.phase;
  $('busy').hidden = !busy();
  $('progress').value = state.job ? state.job.progress : 0;
  for (const button of buttons) {
    if (busy()) button.setAttribute('aria-disabled', 'true');
    else button.removeAttribute('aria-disabled');
  }
  $('status').textContent = state.status;
  if (drawnNotes !== state.notes) {
    drawnNotes = state.notes;
    $('notes').replaceChildren(...state.notes.map(noteItem));
    // The notes are counted from 1 after a hint.
    const first = state.notes.findIndex((note) => !note.hint);
    if (first > 0) $('notes').children[first].value = 1;
  }
  for (const field of Object.values(fields)) {
    const source = state.sources.get(field);
    if (drawn.get(field) === source) continue;
    drawn.set(field, source);
    field.readOnly = partialOf(source);
    drawPartialNote(field, source);
  }
}

function noteItem(note) {
  const item = document.createElement('li');
  if (note.hint) {
    item.className = 'hint';
    const again = document.createElement('button');
    again.type = 'button';
    again.id = 'read-with-separators';
    again.textContent = '把空白、换行、，和 ; 也当作分隔再读一次';
    again.addEventListener('click', () => {
      $('more-separators').checked = true;
      startConversion(true);
    });
    item.append(note.text + ' ', again);
  } else {
    item.textContent = note.text;
  }
  return item;
}

// Where a field shows only the start of what it stands for, the note in
// the field's own area says so and offers to let go of the rest.
function drawPartialNote(field, source) {
  const note = $(field.id + '-partial');
  note.hidden = !partialOf(source);
  note.replaceChildren();
  if (note.hidden) return;
  const what = { pasted: '粘贴的文本', opened: '文件' }[source.kind] || (field === fields.byteSet ? '字节集' : '文本');
  const offered = field === fields.text ? '' : '可保存或复制，';
  const size = source.kind === 'pasted' ? `${count(source.length)} 个字符` : describeSize(source.size);
  const said = source.kind === 'saved'
    ? `只显示开头；整个结果（${size}）已写入文件 ${source.name}。`
    : `只显示开头；整个${what}共 ${size}，${offered}转换也用整个${what}。`;
  const release = document.createElement('button');
  release.type = 'button';
  release.className = 'release';
  release.textContent = '清空后输入';
  release.addEventListener('click', () => {
    field.value = '';
    state.names.delete(field);
    setSource(field, TYPED);
    field.focus();
  });
  note.append(said + ' ', release);
}

// A field's new source; the field shows its start where it has one.
function setSource(field, source) {
  if ('shown' in source) field.value = source.shown;
  state.sources.set(field, source);
  draw();
}

function say(status, notes = []) {
  state.status = status;
  state.notes = notes;
  draw();
}

// Refused: something runs that this would have to wait for.
function refuse(what) {
  const running = state.phase === 'reading' ? '正在读取文件' : '正在转换';
  say(`${running}，请稍候或取消${what ? `；${what}` : ''}。`, state.notes);
}

// ---- Jobs.

class Cancelled extends Error {}

let nextId = 1;

// Runs `body(job)` as the page's one job: the state says what runs until
// it ends, however it ends. `phase`: 'reading' or 'converting'.
async function runJob(phase, button, body) {
  const job = { id: nextId++, phase, button, progress: 0, cancelled: false, reject: null };
  state.job = job;
  state.phase = phase;
  draw();
  try {
    await body(job);
  } catch (error) {
    if (!job.cancelled) {
      if (!(error instanceof ReadFailed)) restartWorker();
      say(error instanceof ReadFailed ? error.words : `${phase === 'reading' ? '读取失败' : '转换失败'}：${describeError(error)}`);
    }
  } finally {
    if (state.job === job) {
      state.job = null;
      state.phase = 'idle';
      draw();
      afterJob();
    }
  }
}

// Throws where the job was cancelled while it waited.
function check(job) {
  if (job.cancelled) throw new Cancelled();
}

function setProgress(job, fraction) {
  if (state.job !== job) return;
  job.progress = fraction;
  $('progress').value = fraction;
}

function cancel() {
  const job = state.job;
  if (!job) return;
  job.cancelled = true;
  state.queued = null;
  if (job.reject) job.reject(new Cancelled());
  restartWorker();
  state.job = null;
  state.phase = 'idle';
  say('已取消。');
  if (job.button) job.button.focus();
  afterJob();
}

// What was kept for the end of a job: the files read again, then the
// conversion asked for while they were read.
function afterJob() {
  if (state.rereadWanted && state.phase === 'idle') {
    state.rereadWanted = false;
    rereadFiles(true);
  }
  if (state.queued && state.phase === 'idle') {
    const button = state.queued;
    state.queued = null;
    startConversion(button === $('decode'));
  }
}

// ---- The worker.

const moduleBytes = Uint8Array.from(atob($('module').textContent.trim()), (c) => c.charCodeAt(0));
const compiled = WebAssembly.compile(moduleBytes);
const workerUrl = URL.createObjectURL(new Blob([$('worker-source').textContent], { type: 'text/javascript' }));
let worker = null;
let ready = null;
const answers = new Map();  // job id -> {resolve, reject, output, onProgress, taken}

function startWorker() {
  worker = new Worker(workerUrl);
  ready = new Promise((resolve, reject) => {
    worker.onmessage = (event) => {
      const message = event.data;
      if (message.ready) {
        resolve(message.ready);
        return;
      }
      const waiting = answers.get(message.id);
      if (!waiting) return;
      if (message.output) waiting.output.push(message.output);
      else if ('progress' in message) {
        waiting.onProgress(message.progress);
        waiting.taken();
      } else if (message.done) waiting.resolve(message.done);
      else if (message.failed) waiting.reject(Object.assign(new Error(message.failed.message), { name: message.failed.name }));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      const error = Object.assign(new Error(event.message || ''), { name: 'WorkerError' });
      for (const waiting of answers.values()) waiting.reject(error);
      reject(error);
    };
  });
  ready.catch(() => {});
  compiled.then((module) => worker.postMessage({ module }));
}

// Ends what the worker was doing; each job waiting for it is answered.
function restartWorker() {
  worker.terminate();
  for (const waiting of answers.values()) waiting.reject(new Cancelled());
  answers.clear();
  startWorker();
}

// The worker reads no Blob (see worker.js): a file's bytes are read here,
// a chunk at a time, and handed over, a few chunks ahead of the worker.
// The first chunk is short, so that the worker starts at once; the chunks
// then grow, as fewer reads of a file cost less. A file opened into a field
// is checked against what it was when opened: some browsers read a file
// changed since as its new bytes.
const FIRST_CHUNK = 1 << 20;
const CHUNK = 8 << 20;
const CHUNKS_AHEAD = 2;

async function handOver(id, waiting, { blob, digest, name }) {
  let ahead = 0;
  let taken = null;
  waiting.taken = () => {
    --ahead;
    if (taken) taken();
  };
  const sum = digest === undefined ? null : new Digest();
  let at = 0;
  let size = FIRST_CHUNK;
  do {
    const chunk = await readBytes(blob.slice(at, at + size), name);
    size = Math.min(2 * size, CHUNK);
    if (answers.get(id) !== waiting) return;
    at += chunk.byteLength;
    if (sum) sum.add(new Uint8Array(chunk));
    if (at >= blob.size && sum && sum.value() !== digest) throw new ReadFailed(name);
    while (ahead >= CHUNKS_AHEAD) await new Promise((resolve) => { taken = resolve; });
    if (answers.get(id) !== waiting) return;
    ++ahead;
    worker.postMessage({ id, chunk, last: at >= blob.size }, [chunk]);
  } while (at < blob.size);
}

// Runs `request` for `job` on its `blob` where it has one, else on its
// text; the result's bytes come back in `output`.
async function work(job, { blob, digest, name, ...request }) {
  await ready;
  check(job);
  const id = nextId++;
  const output = [];
  const result = await new Promise((resolve, reject) => {
    const waiting = { resolve, reject, output, onProgress: (fraction) => setProgress(job, fraction), taken: () => {} };
    answers.set(id, waiting);
    job.reject = reject;
    worker.postMessage(blob ? { id, ...request, size: blob.size } : { id, ...request });
    if (blob) {
      handOver(id, waiting, { blob, digest, name }).catch((error) => {
        worker.postMessage({ id, abandon: true });
        reject(error);
      });
    }
  }).finally(() => {
    answers.delete(id);
    job.reject = null;
  });
  check(job);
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

// ---- Reading files, and what a failed read says.

// A file that could not be read as it was opened: changed or gone since.
class ReadFailed extends Error {
  constructor(name) {
    super(name);
    this.name = 'ReadFailed';
    this.file = name;
    this.words = `无法读取文件 ${name}：它在打开之后已改变或已不存在。请重新打开。`;
  }
}

// The bytes of `blob`, a slice of the file `name`.
async function readBytes(blob, name) {
  try {
    return await blob.arrayBuffer();
  } catch (error) {
    if (name === undefined) throw error;
    throw new ReadFailed(name);
  }
}

// A sum of a file's bytes, to see that it is still what was opened: two
// lanes of 32 bits over its words, then its length.
class Digest {
  constructor() {
    this.a = 0x12345678;
    this.b = 0x9ABCDEF0;
    this.length = 0;
  }
  // Every piece but the last is a whole number of words.
  add(bytes) {
    const words = new Int32Array(bytes.buffer, bytes.byteOffset, bytes.length >> 2);
    let { a, b } = this;
    for (let i = 0; i < words.length; ++i) {
      a = Math.imul(a ^ words[i], 0x85EBCA6B);
      a = (a << 13) | (a >>> 19);
      b = (b + Math.imul(words[i], 0x27D4EB2F)) | 0;
    }
    for (let i = words.length * 4; i < bytes.length; ++i) a = Math.imul(a ^ bytes[i], 0x85EBCA6B);
    this.a = a;
    this.b = b;
    this.length += bytes.length;
  }
  value() { return `${this.a >>> 0}:${this.b >>> 0}:${this.length}`; }
}

// ---- Words.

function describeSize(bytes) {
  return bytes < 1024 ? `${bytes} 字节` : bytes < (1 << 20)
    ? `${(bytes / 1024).toFixed(1)} KiB` : `${(bytes / (1 << 20)).toFixed(1)} MiB`;
}

const count = (n) => n.toLocaleString('zh-CN');

// What went wrong, in the page's words: what the browser says is in
// English, and names a kind of fault that a user need not know.
const ERROR_WORDS = {
  NotFoundError: '文件已不存在',
  NotReadableError: '文件无法读取，可能已改变或已不存在',
  NotAllowedError: '浏览器不允许这样做',
  SecurityError: '浏览器出于安全考虑不允许这样做',
  QuotaExceededError: '磁盘或浏览器的存储空间不足',
  AbortError: '操作已中止',
  InvalidStateError: '文件已改变，无法写入',
  RangeError: '内存不足',
  RuntimeError: '转换模块出错',
  CompileError: '浏览器无法运行转换模块',
  WorkerError: '转换在后台停止了',
  AbandonedError: '文件无法读取',
};

function describeError(error) {
  if (error && error.name === 'PlimsettError') return error.message;
  if (error instanceof ReadFailed) return error.words;
  const name = error && (error.name || (error.constructor && error.constructor.name));
  return ERROR_WORDS[name] || `发生了意外的错误（${name || '未知'}）`;
}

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

// One line for each kind of note.
function describeNote(note, page) {
  const piece = () => `第 ${note.position} 个字符起的片段 ${pieceText(note)}`;
  const signed = note.value | 0;
  switch (note.kind) {
    case KINDS.noForm: return `第 ${note.position} 个字符 ${character(note.value)} 在代码页 ${page} 中没有字节，写作 ?（63）`;
    case KINDS.notUtf8: return `偏移 ${note.position} 处的字节 ${hex(note.value, note.length)} 不是 UTF-8，写作 ?（63）`;
    case KINDS.noCharacter: return `所得字节中偏移 ${note.position} 处的字节 ${hex(note.value, note.length)} 不是代码页 ${page} 的字符，显示为 U+FFFD`;
    case KINDS.zero: return `第 ${note.position} 个字符是 U+0000，文本中不能有零，已略去`;
    case KINDS.loneSurrogate: return `第 ${note.position} 个字符 ${character(note.value)} 是单独的代理项，不是字符，写作 ?（63）`;
    case KINDS.pieceNoNumber: return `${piece()}没有数，不产生字节`;
    case KINDS.pieceTextAfterNumber: return `${piece()}只读了开头的数 ${signed}（${valueBytes(note.value)}），其后的内容没有读`;
    case KINDS.pieceOutOfRange: return `${piece()}的数不在 1～255 之内，${valueBytes(note.value)}`;
    case KINDS.pieceZero: return `${piece()}是 0，即零字节，文本中不能有零，不产生字节`;
    default: return `未知的注记 ${note.kind}`;
  }
}

// Whether a piece read only in part looks like numbers separated by
// something other than a comma: "97 98", "97\n98", "97，98", "97;98".
const SEPARATED = /^[\s\u3000]*[+\-＋－]?[0-9０-９]+[\s\u3000;；，、]+[+\-＋－]?[0-9０-９]/;

function notesOf(result, page, decode) {
  const notes = result.notes.map((note) => ({ text: describeNote(note, page) }));
  if (result.noteCount > result.notes.length) notes.push({ text: `……另有 ${count(result.noteCount - result.notes.length)} 处` });
  const separated = result.notes.some((note) => note.kind === KINDS.pieceTextAfterNumber && SEPARATED.test(note.text));
  if (decode && separated && !$('more-separators').checked) {
    notes.unshift({ hint: true, text: '只有半角逗号“,”分隔数字；这些数字像是用空白、换行、“，”或“;”分隔的。' });
  }
  return notes;
}

// ---- The code page: chosen, remembered in this browser, or asked for by
// the address (#cp=932), which wins.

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
  readingChanged();
});
window.addEventListener('hashchange', () => {
  if (chooseCodePage(addressCodePage())) readingChanged();
});
$('file-encoding').addEventListener('change', readingChanged);

// ---- What a field stands for, as each use takes it.

const lineBreaksCrLf = () => $('line-break').value === 'crlf';

// What the worker takes. A field's own line breaks are LF; the worker
// writes them as CR LF where `lineBreaks` and the choice say so.
function requestOf(field, lineBreaks) {
  const source = state.sources.get(field);
  const crlf = lineBreaks && lineBreaksCrLf();
  switch (source.kind) {
    case 'opened': return { blob: source.file, encoding: source.encoding, digest: source.digest, name: source.name };
    case 'saved': return { blob: source.file, encoding: 'utf-8', name: source.name };
    case 'kept': return { blob: source.blob, encoding: 'utf-8' };
    case 'result': return { text: source.text };
    case 'pasted': return { text: source.text, crlf, pasted: true };
    default: return { text: field.value, crlf };
  }
}

// A text as a field would hold it: a paste's line breaks made LF.
const asField = (text) => text.replace(/\r\n?/g, '\n');

// The whole of what a field stands for, as the bytes saved as UTF-8: a file
// as it was opened, a result as it is, a text with its line breaks as
// chosen (as saving in the code page writes them).
function blobOf(field) {
  const source = state.sources.get(field);
  if (source.kind === 'opened' || source.kind === 'saved') return source.file;
  if (source.kind === 'kept') return source.blob;
  if (source.kind === 'result') return new Blob([source.text], { type: 'text/plain;charset=utf-8' });
  let text = source.kind === 'pasted' ? asField(source.text) : field.value;
  if (lineBreaksCrLf()) text = text.replace(/\n/g, '\r\n');
  return new Blob([text], { type: 'text/plain;charset=utf-8' });
}

// Whether the whole text of a field is to be had without the worker.
const needsWorker = (field) => {
  const source = state.sources.get(field);
  return source.kind === 'opened' && source.encoding === 'code-page';
};

// The whole text a field stands for, as copying takes it (a field's own
// line breaks as it holds them).
async function textOf(field, job) {
  const source = state.sources.get(field);
  switch (source.kind) {
    case 'typed': return field.value;
    case 'result': return source.text;
    case 'pasted': return asField(source.text);
    default: break;
  }
  if (source.kind === 'opened' && source.encoding === 'code-page') {
    const read = await work(job, { mode: 'read', codePage: codePage(), ...requestOf(field, false) });
    return 'text' in read ? read.text : read.blob.text();
  }
  const bytes = new Uint8Array(await readBytes(blobOf(field), source.name));
  return new TextDecoder(source.encoding || 'utf-8').decode(bytes);
}

// Characters as a user counts them: a surrogate pair is one.
function characterCount(text) {
  let n = text.length;
  for (let i = 0; i + 1 < text.length; ++i) {
    const unit = text.charCodeAt(i);
    if (unit >= 0xD800 && unit < 0xDC00) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xDC00 && next < 0xE000) {
        --n;
        ++i;
      }
    }
  }
  return n;
}

// ---- Conversions.

// A file at least this long converts straight into a file the user picks,
// where the browser lets a page write one: its result never has to fit in
// memory.
const STRAIGHT_TO_FILE = 64 << 20;
const FILE_START_SHOWN = 16 << 10;

// Where to write the result of `request`, or null to keep it in the page;
// undefined when the user declined to pick a file.
async function targetFor(request, name) {
  if (!request.blob || request.blob.size < STRAIGHT_TO_FILE || !window.showSaveFilePicker) return null;
  try {
    return await window.showSaveFilePicker({ suggestedName: name });
  } catch (error) {
    if (error.name === 'AbortError') return undefined;
    throw error;
  }
}

function baseName(name) {
  return name.replace(/\.byte-set\.txt$/i, '').replace(/\.[^.]*$/, '') || name;
}

function saveName(field) {
  const base = state.names.get(field);
  if (field === fields.byteSet) return base ? `${base}.byte-set.txt` : 'byte-set.txt';
  return base ? `${base}.txt` : 'text.txt';
}

// Before the worker is ready, or where it cannot start, nothing converts.
function notYet() {
  if (state.phase === 'starting') say('页面正在启动，请稍候。');
  return state.phase === 'starting' || state.phase === 'broken';
}

function startConversion(decode) {
  if (notYet()) return;
  const button = decode ? $('decode') : $('encode');
  // Files being read are what the conversion will take: it waits for them.
  if (state.phase === 'reading') {
    state.queued = button;
    say(`${state.status} 读完后${decode ? '把字节集转换到文本' : '把文本转换到字节集'}。`, state.notes);
    return;
  }
  if (busy()) {
    refuse();
    return;
  }
  runJob('converting', button, (job) => convert(job, decode));
}

async function convert(job, decode) {
  const from = decode ? fields.byteSet : fields.text;
  const to = decode ? fields.decodedText : fields.byteSet;
  const page = codePage();
  const request = requestOf(from, !decode);
  // The result is saved under the opened file's name, or under that of
  // the result it was made from.
  const held = state.sources.get(from);
  const base = held.kind === 'opened' ? baseName(held.name) : state.names.get(from);
  const name = base ? (decode ? `${base}.txt` : `${base}.byte-set.txt`) : (decode ? 'text.txt' : 'byte-set.txt');
  say('正在转换……');
  const target = await targetFor(request, name);
  check(job);
  if (target === undefined) {
    say('没有转换：这个文件很大，结果要直接写入文件，但没有选定保存的位置。');
    return;
  }
  const separators = decode && $('more-separators').checked;
  let result;
  try {
    result = await work(job, { mode: decode ? 'decode' : 'encode', codePage: page, separators, ...request, target });
  } catch (error) {
    if (error instanceof ReadFailed && held.kind === 'opened' && state.sources.get(from) === held) letGo(from);
    throw error;
  }
  if ('text' in result) {
    to.value = result.text;
    setSource(to, { kind: 'result', text: result.text });
  } else if (result.saved) {
    setSource(to, { kind: 'saved', file: await target.getFile(), name: result.saved, size: result.size, shown: result.start });
  } else {
    // Its own Blob, made only when asked for.
    const kept = { kind: 'kept', size: result.size, characters: decode ? result.characters : result.size, shown: result.start };
    setSource(to, Object.defineProperty(kept, 'blob', { get: () => result.blob }));
  }
  if (base) state.names.set(to, base);
  else state.names.delete(to);
  let line = decode
    ? `完成（代码页 ${page}）：结果 ${count(result.characters)} 个字符，${count(result.bytes)} 字节。`
    : `完成（代码页 ${page}）：结果 ${count(result.bytes)} 个数，即代码页中的 ${count(result.bytes)} 字节。`;
  if (result.saved) line += ` 结果已写入文件 ${result.saved}，字段里只显示开头。`;
  else if (!('text' in result)) line += ' 结果太长，字段里只显示开头；可保存或复制整个结果。';
  const others = result.noteCount - result.pieceCount;
  if (others > 0) line += ` 有 ${count(others)} 处无法如实转换，见下。`;
  if (result.pieceCount > 0) line += ` 有 ${count(result.pieceCount)} 个片段没有读作一个字节，见下。`;
  say(line, notesOf(result, page, decode));
}

$('encode').addEventListener('click', () => startConversion(false));
$('decode').addEventListener('click', () => startConversion(true));
$('cancel').addEventListener('click', cancel);
document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape' && state.job) {
    event.preventDefault();
    cancel();
  }
});
// Enter submits nothing: the fields are in a form only for their order.
$('window').addEventListener('submit', (event) => event.preventDefault());

// ---- Files.

const ENCODING_NAMES = { 'utf-8': 'UTF-8', 'utf-16le': 'UTF-16 LE', 'utf-16be': 'UTF-16 BE' };
let openInto = null;

function encodingName(encoding, page) {
  return ENCODING_NAMES[encoding] || `代码页 ${page}`;
}

// One pass over `file`: its digest, and whether the whole of it is UTF-8.
async function scan(file, job) {
  const decoder = new TextDecoder('utf-8', { fatal: true });
  const sum = new Digest();
  let utf8 = true;
  const step = 8 << 20;
  for (let at = 0; at < file.size || at === 0; at += step) {
    const bytes = new Uint8Array(await readBytes(file.slice(at, at + step), file.name));
    check(job);
    sum.add(bytes);
    if (utf8) {
      try {
        decoder.decode(bytes, { stream: true });
      } catch {
        utf8 = false;
      }
    }
    if (file.size === 0) break;
  }
  if (utf8) {
    try { decoder.decode(); } catch { utf8 = false; }
  }
  return { digest: sum.value(), utf8 };
}

// A byte-order mark says; otherwise UTF-8 where the whole file is, else
// the code page chosen: what a text file saved on Windows is.
async function encodingOf(file, utf8, job) {
  const chosen = $('file-encoding').value;
  if (chosen !== 'auto') return chosen;
  const head = new Uint8Array(await readBytes(file.slice(0, 3), file.name));
  check(job);
  if (head[0] === 0xEF && head[1] === 0xBB && head[2] === 0xBF) return 'utf-8';
  if (head[0] === 0xFF && head[1] === 0xFE) return 'utf-16le';
  if (head[0] === 0xFE && head[1] === 0xFF) return 'utf-16be';
  return utf8 ? 'utf-8' : 'code-page';
}

// The text of the start of `file`.
async function startOf(file, encoding, page, job) {
  const head = file.slice(0, FILE_START_SHOWN);
  if (encoding !== 'code-page') {
    const bytes = await readBytes(head, file.name);
    return new TextDecoder(encoding).decode(new Uint8Array(bytes), { stream: true });
  }
  const result = await work(job, { mode: 'read', codePage: page, blob: head, encoding, name: file.name });
  return result.text;
}

// Reads `file` into `field`. `again`: the field's source, when it was asked
// to read its file again; what was typed or opened there meanwhile is not
// overwritten, and a file that is no longer what was opened is let go of.
async function readInto(job, field, file, again) {
  const page = codePage();
  const { digest, utf8 } = await scan(file, job);
  if (again && digest !== again.digest) throw new ReadFailed(file.name);
  const encoding = await encodingOf(file, utf8, job);
  const start = await startOf(file, encoding, page, job);
  check(job);
  if (again && state.sources.get(field) !== again) return '';
  setSource(field, {
    kind: 'opened', file, name: file.name, encoding, digest, size: file.size,
    shown: start, partial: file.size > FILE_START_SHOWN,
  });
  state.names.delete(field);
  return `已打开 ${file.name}（${describeSize(file.size)}，按 ${encodingName(encoding, page)} 读）；`
    + (file.size > FILE_START_SHOWN ? '字段里只显示开头，转换用整个文件。' : '转换用文件的内容。')
    + ' 读法不对时，可在“打开的文件按”中另选。';
}

// A field whose file is gone: emptied, so that it stands for what it shows.
function letGo(field) {
  field.value = '';
  state.names.delete(field);
  setSource(field, TYPED);
}

function openFile(field, file) {
  if (notYet()) return;
  if (busy()) {
    refuse(`没有打开 ${file.name}，请在结束后再打开`);
    return;
  }
  runJob('reading', null, async (job) => {
    say(`正在读取 ${file.name}……`);
    say(await readInto(job, field, file));
  });
}

// The code page or the reading of files changed: each field that still
// stands for a file opened into it reads it again, now or when what runs
// has ended.
function readingChanged() {
  if (busy()) {
    if (!state.rereadWanted) {
      say(`${state.status} 读法已改变：打开的文件将在${state.phase === 'reading' ? '读取' : '转换'}结束后重新读取。`, state.notes);
    }
    state.rereadWanted = true;
    return;
  }
  rereadFiles(false);
}

function rereadFiles(kept) {
  const opened = Object.values(fields).filter((field) => state.sources.get(field).kind === 'opened');
  if (opened.length === 0 || state.phase !== 'idle') return;
  const before = kept ? state.status : '';
  runJob('reading', null, async (job) => {
    const said = [];
    for (const field of opened) {
      const source = state.sources.get(field);
      if (source.kind !== 'opened') continue;
      try {
        said.push(await readInto(job, field, source.file, source));
      } catch (error) {
        if (job.cancelled) throw error;
        if (!(error instanceof ReadFailed)) restartWorker();
        if (state.sources.get(field) === source) letGo(field);
        said.push(error instanceof ReadFailed ? error.words : `无法读取文件 ${source.name}：${describeError(error)}。请重新打开。`);
      }
    }
    say([before, ...said].filter(Boolean).join(' '), kept ? state.notes : []);
  });
}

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

// ---- Typing and pasting.

// Typed into, a field stands for its own text. A field that shows only the
// start of something takes nothing typed: an undo there (which browsers
// allow in a read-only field) puts the start back.
for (const field of Object.values(fields)) {
  field.addEventListener('beforeinput', (event) => {
    if (partialOf(state.sources.get(field))) event.preventDefault();
  });
  field.addEventListener('input', () => {
    const source = state.sources.get(field);
    if (partialOf(source)) {
      field.value = source.shown;
      say('这个字段只显示开头，不能在其中输入；要输入，请先点“清空后输入”。', state.notes);
      return;
    }
    state.names.delete(field);
    if (source.kind !== 'typed') setSource(field, TYPED);
  });
}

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

// Kept as pasted, where the caret was: what the field held around it stays.
// The worker makes its line breaks LF, as a field makes them, chunk by
// chunk off this thread.
function keepPasted(field, pasted) {
  const before = field.value.slice(0, field.selectionStart);
  const after = field.value.slice(field.selectionEnd);
  const text = before + pasted + after;
  const start = text.slice(0, 2 * PASTE_START_SHOWN).replace(/\r\n?/g, '\n');
  let end = Math.min(start.length, PASTE_START_SHOWN);
  const last = start.charCodeAt(end - 1);
  if (end < start.length && last >= 0xD800 && last < 0xDC00) --end;
  // Its length as a field counts it, in UTF-16 units: its size in UTF-8
  // would take a pass over all of it on this thread.
  setSource(field, { kind: 'pasted', text, length: text.length, shown: start.slice(0, end) });
  const kept = before.length + after.length;
  say(`已粘贴 ${count(pasted.length)} 个字符；字段里只显示开头，转换用整个粘贴的文本。`
    + (kept > 0 ? ` 字段原有的 ${count(kept)} 个字符留在粘贴处的前后，也在其中。` : ''));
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

// ---- Saving and copying.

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
function save(field) {
  const name = saveName(field);
  if (field === fields.byteSet || $('save-encoding').value !== 'code-page') {
    download(blobOf(field), name);
    return;
  }
  if (busy()) {
    refuse('没有保存');
    return;
  }
  const page = codePage();
  runJob('converting', null, async (job) => {
    say(`正在按代码页 ${page} 保存 ${name}……`);
    const result = await work(job, { mode: 'write', codePage: page, ...requestOf(field, true) });
    download(result.blob, name);
    say(result.noteCount > 0
      ? `已按代码页 ${page} 保存 ${name}；有 ${count(result.noteCount)} 处无法如实转换，见下。`
      : `已按代码页 ${page} 保存 ${name}（${describeSize(result.size)}）。`, notesOf(result, page, false));
  });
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

// Copying reads the field's whole text; where that takes the worker (a
// file of the code page's bytes), it is a job like a conversion.
function copy(field) {
  const source = state.sources.get(field);
  const size = source.kind === 'opened' || source.kind === 'saved' || source.kind === 'kept' ? source.size : 0;
  if (size > COPY_LIMIT) {
    say(`结果有 ${describeSize(size)}，太大，不便复制；请保存为文件。`);
    return;
  }
  if (!needsWorker(field)) {
    copyText(field, null).catch((error) => say(`复制失败：${describeError(error)}`));
    return;
  }
  if (busy()) {
    refuse('没有复制');
    return;
  }
  runJob('converting', null, (job) => copyText(field, job));
}

async function copyText(field, job) {
  const source = state.sources.get(field);
  let text;
  try {
    text = await textOf(field, job);
  } catch (error) {
    if (error instanceof ReadFailed && source.kind === 'opened' && state.sources.get(field) === source) letGo(field);
    throw error;
  }
  if (job) check(job);
  const characters = source.kind === 'kept' ? source.characters : characterCount(text);
  const said = `已复制 ${count(characters)} 个字符。`;
  try {
    await navigator.clipboard.writeText(text);
    say(said, state.notes);
  } catch (error) {
    say(copyThroughEvent(text)
      ? said
      : `复制失败：浏览器没有让这个页面使用剪贴板（${describeError(error)}）；剪贴板没有改变。可以“保存”为文件。`, state.notes);
  }
}

$('save-byte-set').addEventListener('click', () => save(fields.byteSet));
$('save-decoded-text').addEventListener('click', () => save(fields.decodedText));
$('copy-byte-set').addEventListener('click', () => copy(fields.byteSet));
$('copy-decoded-text').addEventListener('click', () => copy(fields.decodedText));

// ---- Start.

draw();
startWorker();
ready.then((pages) => {
  const chooser = $('code-page');
  // The module's table of code pages, with their names.
  for (const { number, name } of pages) {
    const option = document.createElement('option');
    option.value = String(number);
    option.textContent = `${number} ${name}`;
    chooser.append(option);
  }
  chooser.value = '936';
  chooseCodePage(remembered());
  chooseCodePage(addressCodePage());
  state.phase = 'idle';
  draw();
  document.documentElement.dataset.ready = 'true';
}, (error) => {
  state.phase = 'broken';
  say(`页面无法启动：${describeError(error)}`);
});
