'use strict';
// line_breaks.js MODULE.wasm: the page's module writes the line breaks of a
// field's text or a paste as the field would have them, chunk by chunk,
// wherever the worker cuts the text. Each text goes through the module's
// conversion to UTF-8 (so the output is the text itself) in pieces cut at
// every place and at random ones, with each choice of line break, and
// comes out as a field makes it (a paste's CR LF and lone CR become LF) and
// the choice writes it. Prints each difference and exits 1.
const assert = require('node:assert/strict');
const fs = require('node:fs');

const WRITE = 3;  // Job::Mode
const UTF8 = 65001;
const PASTED_LINE_BREAKS = 8, CR_LF = 16;  // Job::Flags

const compiled = new WebAssembly.Module(fs.readFileSync(process.argv[2]));
const stub = () => 52;
const wasm = new WebAssembly.Instance(compiled, {
  wasi_snapshot_preview1: { fd_close: stub, fd_seek: stub, fd_write: stub },
}).exports;
wasm._initialize();

// The text a field holds: LF alone, or a paste's line breaks of any kind.
function expected(text, { pasted, crlf }) {
  const field = pasted ? text.replace(/\r\n?/g, '\n') : text;
  return crlf ? field.replace(/\n/g, '\r\n') : field;
}

// The text's UTF-8 fed in pieces that end at `cuts` (byte offsets).
function converted(bytes, cuts, { pasted, crlf }) {
  const job = wasm.job_start(WRITE, UTF8, (pasted ? PASTED_LINE_BREAKS : 0) | (crlf ? CR_LF : 0));
  const out = [];
  try {
    let at = 0;
    for (const end of [...cuts, bytes.length]) {
      const piece = bytes.subarray(at, end);
      const room = wasm.job_input(job, piece.length);
      new Uint8Array(wasm.memory.buffer, room, piece.length).set(piece);
      const size = wasm.job_feed(job, piece.length, end === bytes.length ? 1 : 0);
      out.push(Buffer.from(new Uint8Array(wasm.memory.buffer, wasm.job_output(job), size)));
      at = end;
    }
  } finally {
    wasm.job_end(job);
  }
  return Buffer.concat(out).toString('utf8');
}

const CHOICES = [
  { pasted: true, crlf: false },
  { pasted: true, crlf: true },
  { pasted: false, crlf: true },
  { pasted: false, crlf: false },
];
let failures = 0;
let checked = 0;

function check(text, cuts) {
  const bytes = Buffer.from(text, 'utf8');
  for (const choice of CHOICES) {
    ++checked;
    const got = converted(bytes, cuts, choice);
    const want = expected(text, choice);
    if (got === want) continue;
    if (++failures <= 10) {
      console.log(`${JSON.stringify(choice)} cut at ${JSON.stringify(cuts)}:\n  ${JSON.stringify(text)}\n` +
                  `  gave ${JSON.stringify(got)}\n  want ${JSON.stringify(want)}`);
    }
  }
}

// Each text cut once at every byte, and into single bytes.
const TEXTS = [
  'a\r\nb', 'a\rb', 'a\nb', '\r', '\n', '\r\n', '\n\r', '\r\r', '\r\r\n\n', '\n\n\r\r',
  'x\r\n\r\ny', '中\r文\n字\r\n节', 'end\r', 'end\r\n', '\r\nstart', '\rstart',
];
for (const text of TEXTS) {
  const size = Buffer.byteLength(text);
  for (let cut = 0; cut <= size; ++cut) check(text, [cut]);
  check(text, Array.from({ length: size }, (_, i) => i));
}

// A lone CR or LF among CR LF at each place of the module's blocks of 16
// bytes, and CR LF across two blocks.
for (let i = 0; i < 40; ++i) {
  for (const lone of ['\r', '\n', '\r\n']) check('a\r\n'.repeat(3) + 'b'.repeat(i) + lone + 'c\r\n'.repeat(8), []);
}

// Random mixes in random pieces, some empty.
let seed = 12345;
const random = (n) => {
  seed = (seed * 1103515245 + 12345) >>> 0;
  return (seed >>> 8) % n;
};
const PARTS = ['a', '中', '\r', '\n', '\r\n', '\r\n', 'b'];
for (let i = 0; i < 2000; ++i) {
  const text = Array.from({ length: 1 + random(40) }, () => PARTS[random(PARTS.length)]).join('');
  const size = Buffer.byteLength(text);
  const cuts = Array.from({ length: random(5) }, () => random(size + 1)).sort((a, b) => a - b);
  check(text, cuts);
}

// Texts of the worker's size: CR LF throughout, a lone CR or LF among them.
const line = 'Plimsett 1234567890 中文字节集转换\r\n';
const lines = line.repeat(40000);
for (const text of [lines, lines + 'x\ry' + lines, lines + 'x\ny' + lines, lines.slice(0, -1)]) {
  const size = Buffer.byteLength(text);
  check(text, [size >> 2, size >> 1, size - 1]);
}

assert.equal(failures, 0, `${failures} of ${checked} conversions wrote other line breaks`);
console.log(`line breaks: ${checked} conversions as a field writes them`);
