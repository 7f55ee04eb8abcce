'use strict';
// module_tables.js MODULE.wasm N: the page's module's conversions of code
// page N, a code page of one byte a character, as JSON: `decode`, the
// character of each byte 01-FF as a file of the code page's bytes is read
// (null: none, shown as U+FFFD and noted), and `encode`, the byte of each
// scalar value but U+0000 as a text is written in the code page (null: none,
// written `?` and noted). A zero, which no text holds, is left out by the
// page both ways. tests/encodings/outside_tables_test.py compares them with
// outside implementations.
const fs = require('node:fs');

const READ = 2, WRITE = 3;  // Job::Mode
const CODE_PAGE_INPUT = 2;  // Job::Flags

const compiled = new WebAssembly.Module(fs.readFileSync(process.argv[2]));
const codePage = Number(process.argv[3]);
const stub = () => 52;
const wasm = new WebAssembly.Instance(compiled, {
  wasi_snapshot_preview1: { fd_close: stub, fd_seek: stub, fd_write: stub },
}).exports;
wasm._initialize();

// One job on all of `input`: its output and how many notes it made.
function run(mode, flags, input) {
  const job = wasm.job_start(mode, codePage, flags);
  if (job === 0) throw new Error(`the module does not offer code page ${codePage}`);
  try {
    const room = wasm.job_input(job, input.length);
    new Uint8Array(wasm.memory.buffer, room, input.length).set(input);
    const size = wasm.job_feed(job, input.length, 1);
    const output = Buffer.from(new Uint8Array(wasm.memory.buffer, wasm.job_output(job), size));
    return { output, notes: wasm.job_note_count(job) };
  } finally {
    wasm.job_end(job);
  }
}

// Each byte gives one character.
const bytes = Uint8Array.from({ length: 255 }, (_, i) => i + 1);
const read = run(READ, CODE_PAGE_INPUT, bytes);
const characters = Array.from(read.output.toString('utf8'), (c) => c.codePointAt(0));
if (characters.length !== bytes.length) throw new Error(`${characters.length} characters for 255 bytes`);
const decode = {};
characters.forEach((c, i) => { decode[bytes[i]] = c === 0xFFFD ? null : c; });

// Each character gives one byte, `?` where it has none.
const scalars = [];
for (let c = 1; c < 0x110000; ++c) if (c < 0xD800 || c > 0xDFFF) scalars.push(c);
const written = run(WRITE, 0, Buffer.from(scalars.map((c) => String.fromCodePoint(c)).join(''), 'utf8'));
if (written.output.length !== scalars.length) throw new Error(`${written.output.length} bytes for ${scalars.length} characters`);
const encode = {};
scalars.forEach((c, i) => { encode[c] = written.output[i] === 0x3F && c !== 0x3F ? null : written.output[i]; });

const unnamed = (notes, table) => notes - Object.values(table).filter((v) => v === null).length;
process.stdout.write(JSON.stringify({
  decode, encode,
  // Every character or byte replaced is noted, and nothing else.
  notesBeyond: { decode: unnamed(read.notes, decode), encode: unnamed(written.notes, encode) },
}));
