// The page's worker: runs conversions through the module, one at a time in
// the order asked, a chunk at a time, so that a text or file of any size
// converts in bounded memory while the page goes on answering. Every job
// is answered, by its id: done or failed. The page ends a conversion by
// ending the worker.
//
// The worker reads no Blob: WebKit refuses a worker the bytes of any Blob
// when the page was opened from disk. The page reads a file a chunk at a
// time and hands each chunk over; the result comes back the same way.
//
// From the page: {module} once, then
//   {id, mode, codePage, form, text | size, crlf, pasted, encoding, separators, target}
//     (`mode`: 'encode', 'decode', 'read' (a file of the code page's bytes
//     to text) or 'write' (a text to the code page's bytes);
//     `text`: a field's text, its LF written as CR LF where `crlf` is set;
//     `pasted`: the text is as pasted, its CR LF and CR still to be made LF
//     as a field makes them;
//     `size`: the bytes of a file or an earlier result, which follow as
//     {id, chunk: ArrayBuffer, last}, in
//     `encoding`: 'utf-8' (the default), 'utf-16le', 'utf-16be' or
//     'code-page';
//     `form`: the number of the form encoded or decoded (forms());
//     `separators`: blanks, line breaks, ， and ; separate numbers too;
//     `target`: where to write the result, a file handle, or none)
//   {id, abandon: true}: the chunks of job `id` will not come (the page
//     could not read its file); the job fails.
// To the page:
//   {id, progress: fraction}, also once for each chunk taken
//   {id, output: Uint8Array} the result's bytes in order, where no target
//   {ready: code pages, forms} once started
//   {id, done: {text | start, saved, size, bytes, characters, noteCount,
//               pieceCount, notes, looksLike}}
//   {id, failed: {name, message}}
// Notes of a field's text name characters as the field counts them: a line
// break is one character however it is written.

// The module's layout (module.cpp), put here when the page is built.
const MODULE = {} /*@MODULE_LAYOUT@*/;
const CHUNK = 1 << 20;          // bytes of UTF-8 a chunk
const FIELD_LIMIT = 1 << 20;    // longer results are offered as a file
const START_SHOWN = 16 << 10;   // bytes of such a result shown in the field
const KINDS = MODULE.noteKinds;
const FLAGS = MODULE.flags;
let wasm = null;

function start(module) {
  const instance = new WebAssembly.Instance(module, { wasi_snapshot_preview1: WASI });
  instance.exports._initialize();
  wasm = instance.exports;
}

// The code pages the module offers, each with the name the chooser shows.
function codePages() {
  const names = new TextDecoder();
  return Array.from({ length: wasm.code_page_count() }, (_, i) => ({
    number: wasm.code_page_number(i),
    name: names.decode(new Uint8Array(wasm.memory.buffer, wasm.code_page_name(i), wasm.code_page_name_size(i))),
  }));
}

// The forms the module writes and reads (core/forms.h's table), decimal
// first: each with its name, its example, what it writes and what it reads
// besides.
function forms() {
  const words = new TextDecoder();
  const fact = (i, which) => words.decode(new Uint8Array(wasm.memory.buffer, wasm.form_fact(i, which), wasm.form_fact_size(i, which)));
  return Array.from({ length: wasm.form_count() }, (_, i) => ({ name: fact(i, 0), example: fact(i, 1), writes: fact(i, 2), reads: fact(i, 3) }));
}

// The output of a conversion, handed to the page as it comes; its start is
// kept, as the whole text while it is short.
class Output {
  constructor(id) {
    this.id = id;
    this.head = new Uint8Array(FIELD_LIMIT);
    this.size = 0;
  }
  async add(bytes) {
    if (this.size < FIELD_LIMIT) this.head.set(bytes.subarray(0, FIELD_LIMIT - this.size), this.size);
    this.size += bytes.length;
    postMessage({ id: this.id, output: bytes }, [bytes.buffer]);
  }
  async finish() {
    if (this.size <= FIELD_LIMIT) {
      const text = new TextDecoder('utf-8').decode(this.head.subarray(0, this.size));
      if (laidOutQuickly(text)) return { text, size: this.size };
    }
    return { start: startOf(this.head.subarray(0, START_SHOWN)), size: this.size };
  }
}

// A browser lays out a line in a time that grows with the square of the
// control characters and U+FFFD in it (each drawn apart, as a box or a
// mark): a few hundred thousand take it tens of seconds, at each key typed and
// each focus. Bytes read in the wrong form decode to just such a line, so
// a result with a line of more of them than this is shown by its start,
// as a long result is.
const DRAWN_APART_LIMIT = 1 << 16;

function laidOutQuickly(text) {
  let apart = 0;
  for (let i = 0; i < text.length; ++i) {
    const c = text.charCodeAt(i);
    if (c === 0x0A || c === 0x0D) {
      apart = 0;
    } else if (((c < 0x20 && c !== 0x09) || (c >= 0x7F && c <= 0x9F) || c === 0xFFFD) && ++apart > DRAWN_APART_LIMIT) {
      return false;
    }
  }
  return true;
}

// The output written to a file as it comes, so that memory stays bounded
// whatever its size; its start is kept for the field.
class FileOutput {
  constructor(writable, name) {
    this.writable = writable;
    this.name = name;
    this.head = new Uint8Array(START_SHOWN);
    this.size = 0;
  }
  async add(bytes) {
    if (this.size < START_SHOWN) this.head.set(bytes.subarray(0, START_SHOWN - this.size), this.size);
    this.size += bytes.length;
    await this.writable.write(bytes);
  }
  async finish() {
    await this.writable.close();
    return { start: startOf(this.head.subarray(0, Math.min(this.size, START_SHOWN))), saved: this.name, size: this.size };
  }
}

// The text of the first bytes of a result; the decoder in stream mode holds
// back a character cut at the end.
function startOf(head) {
  return new TextDecoder('utf-8').decode(head, { stream: true });
}

function noteText(job, number) {
  const bytes = new Uint8Array(wasm.memory.buffer, wasm.job_note_text(job, number), wasm.job_note_text_length(job, number));
  return new TextDecoder('utf-8').decode(bytes);
}

function readNotes(job) {
  const kept = wasm.job_notes_kept(job);
  const view = new DataView(wasm.memory.buffer, wasm.job_notes(job), kept * MODULE.noteSize);
  const notes = [];
  for (let i = 0; i < kept; ++i) {
    const at = i * MODULE.noteSize;
    const note = {};
    for (const [name, [offset, type]] of Object.entries(MODULE.noteFields)) note[name] = view[`get${type}`](at + offset, true);
    const number = note.text;
    delete note.text;
    if (number !== 0) note.text = noteText(job, number);
    notes.push(note);
  }
  return notes;
}

// Feeds `n` bytes already written at job_input and hands the output on.
async function feed(job, n, last, output) {
  const size = wasm.job_feed(job, n, last ? 1 : 0);
  const start = wasm.job_output(job);
  await output.add(new Uint8Array(wasm.memory.buffer, start, size).slice());
}

// A field's text: the module writes its line breaks as chosen (Job::Flags),
// a CR LF cut between two pieces included, so each piece is encoded as it
// is, straight into the module's memory, its lone surrogates as
// module_use.js writes them.
async function fromText(job, text, id, output) {
  const encoder = new TextEncoder();
  const units = Math.floor(CHUNK / 3);  // UTF-16 units: at most CHUNK bytes of UTF-8
  let at = 0;
  do {
    let end = Math.min(text.length, at + units);
    // A surrogate pair stays whole.
    const last = text.charCodeAt(end - 1);
    if (end < text.length && last >= 0xD800 && last < 0xDC00) --end;
    const piece = text.slice(at, end);
    const room = wasm.job_input(job, piece.length * 3);
    const written = encodeWithLoneSurrogates(encoder, piece, new Uint8Array(wasm.memory.buffer, room, piece.length * 3));
    at = end;
    await feed(job, written, at >= text.length, output);
    postMessage({ id, progress: text.length === 0 ? 1 : at / text.length });
  } while (at < text.length);
}

// The chunks the page hands over, by job, in order; they may come before
// their job starts.
const chunks = new Map();  // id -> {queue, waiting}

function chunksOf(id) {
  if (!chunks.has(id)) chunks.set(id, { queue: [], waiting: null });
  return chunks.get(id);
}

function nextChunk(id) {
  const of = chunksOf(id);
  if (of.queue.length > 0) {
    const message = of.queue.shift();
    return message.abandon ? Promise.reject(abandoned()) : Promise.resolve(message);
  }
  return new Promise((resolve, reject) => {
    of.waiting = (message) => (message.abandon ? reject(abandoned()) : resolve(message));
  });
}

function abandoned() {
  const error = new Error('abandoned');
  error.name = 'AbandonedError';
  return error;
}

function takeChunk(message) {
  const of = chunksOf(message.id);
  if (of.waiting) {
    const give = of.waiting;
    of.waiting = null;
    give(message);
  } else {
    of.queue.push(message);
  }
}

// ---- A field's text: notes counted as the field counts.

// The module counts the characters of the text as written: a line break
// written CR LF is two. The notes are made to name characters as the
// field counts them (a line break is one).
function asTheFieldCounts(result, text, { crlf, pasted }) {
  const counted = [KINDS.noForm, KINDS.zero, KINDS.loneSurrogate];
  const moved = crlf ? result.notes.filter((note) => counted.includes(note.kind)) : [];
  if (moved.length === 0) return;
  // One walk over the text: `written` counts characters as written,
  // `shown` as the field shows them; each note's position is met in order.
  let written = 0;
  let shown = 0;
  let next = 0;
  for (let i = 0; i < text.length && next < moved.length; ++i) {
    const unit = text.charCodeAt(i);
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.length) {
      const after = text.charCodeAt(i + 1);
      if (after >= 0xDC00 && after < 0xE000) ++i;
    }
    ++shown;
    if (unit === 0x0A || unit === 0x0D) {
      // A paste's CR LF is one line break; a field's text holds LF alone.
      if (unit === 0x0D && pasted && text.charCodeAt(i + 1) === 0x0A) ++i;
      written += crlf ? 2 : 1;
    } else {
      ++written;
    }
    while (next < moved.length && moved[next].position <= written) moved[next++].position = shown;
  }
}

// A file in UTF-16: each chunk turned into text here, and that fed as a
// field's text is.
async function fromUtf16Chunks(job, size, encoding, id, output) {
  const decoder = new TextDecoder(encoding);
  const encoder = new TextEncoder();
  let at = 0;
  for (;;) {
    const message = await nextChunk(id);
    at += message.chunk.byteLength;
    const piece = decoder.decode(new Uint8Array(message.chunk), { stream: !message.last });
    const room = wasm.job_input(job, piece.length * 3);
    const { written } = encoder.encodeInto(piece, new Uint8Array(wasm.memory.buffer, room, piece.length * 3));
    await feed(job, written, message.last, output);
    postMessage({ id, progress: size === 0 ? 1 : at / size });
    if (message.last) return;
  }
}

async function fromChunks(job, size, id, output) {
  let at = 0;
  for (;;) {
    const message = await nextChunk(id);
    const bytes = new Uint8Array(message.chunk);
    // Asked first: making room may grow the memory, which replaces its buffer.
    const room = wasm.job_input(job, bytes.length);
    new Uint8Array(wasm.memory.buffer, room, bytes.length).set(bytes);
    at += bytes.length;
    await feed(job, bytes.length, message.last, output);
    postMessage({ id, progress: size === 0 ? 1 : at / size });
    if (message.last) return;
  }
}

async function convert(request) {
  const fromFile = 'size' in request;
  const encoding = fromFile ? request.encoding || 'utf-8' : 'utf-8';
  const flags = !fromFile ? textFlags(request)
    : (encoding === 'utf-8' ? FLAGS.skipByteOrderMark : 0) | (encoding === 'code-page' ? FLAGS.codePageInput : 0)
      | (request.separators ? FLAGS.moreSeparators : 0);
  const job = wasm.job_start(MODULE.modes[request.mode], request.codePage, flags, request.form || 0);
  if (job === 0) throw Object.assign(new Error(`代码页 ${request.codePage} 不受支持`), { name: 'PlimsettError' });
  try {
    const output = request.target
      ? new FileOutput(await request.target.createWritable(), request.target.name)
      : new Output(request.id);
    if (fromFile && encoding.startsWith('utf-16')) await fromUtf16Chunks(job, request.size, encoding, request.id, output);
    else if (fromFile) await fromChunks(job, request.size, request.id, output);
    else await fromText(job, request.text, request.id, output);
    const result = await output.finish();
    result.bytes = wasm.job_bytes(job);
    result.characters = wasm.job_characters(job);
    result.noteCount = wasm.job_note_count(job);
    result.pieceCount = wasm.job_piece_count(job);
    result.looksLike = wasm.job_looks_like(job);
    result.notes = readNotes(job);
    if (!fromFile) asTheFieldCounts(result, request.text, request);
    return result;
  } finally {
    wasm.job_end(job);
  }
}

// One job at a time, in the order they came; each is answered.
let queue = Promise.resolve();

onmessage = (event) => {
  const request = event.data;
  if (request.chunk || request.abandon) {
    takeChunk(request);
    return;
  }
  if (request.module) {
    start(request.module);
    postMessage({ ready: codePages(), forms: forms() });
    return;
  }
  queue = queue.then(async () => {
    try {
      postMessage({ id: request.id, done: await convert(request) });
    } catch (error) {
      postMessage({ id: request.id, failed: { name: String(error && error.name || 'Error'), message: String(error && error.message || error) } });
    } finally {
      chunks.delete(request.id);
    }
  });
};
