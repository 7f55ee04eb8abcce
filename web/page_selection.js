// ---- Which character gave which bytes.
//
// After a conversion, a selection in one of its two fields (the caret
// alone is a selection of one) selects in the other what it gave or came
// from, and the line under the fields says, for the first of it, each
// character, its code point and its bytes in the code page, and for a
// piece the lenient reading did not take, why. The page asks its own
// instance of the module, on this thread, so that every rule is the
// module's: the text is converted again with the conversion's flags, the
// pieces of a byte-set text are cut and read as the lenient reading does,
// and where a character of the bytes decoded begins, and how long it is,
// the code page or the module's note of what is no character says. What
// either field does not show is not mapped.
//
// A conversion's two fields are read once, when a selection first asks: a
// text a block of characters at a time, with a mark (its place in the
// field and in the bytes) after each block; a selection then converts one
// character at a time only from the mark before it.

let own = null;  // the module's exports on this thread, once instantiated

function startOwn(module) {
  WebAssembly.instantiate(module, { wasi_snapshot_preview1: WASI }).then((instance) => {
    instance.exports._initialize();
    own = instance.exports;
  }, () => {});
}

// Writes `bytes` where the module asks: room(n) gives its address.
function into(room, bytes) {
  const at = room(bytes.length);
  new Uint8Array(own.memory.buffer, at, bytes.length).set(bytes);
}
const ownBytes = (at, n) => new Uint8Array(own.memory.buffer, at, n).slice();
const fieldText = (id) => document.getElementById(id).value;

// A text fed to a job (its lone surrogates as the worker writes them); the
// bytes it gave.
function feedText(job, text, last = false) {
  const room = own.job_input(job, 3 * text.length);
  const n = encodeWithLoneSurrogates(new TextEncoder(), text, new Uint8Array(own.memory.buffer, room, 3 * text.length));
  const written = own.job_feed(job, n, last ? 1 : 0);
  return ownBytes(own.job_output(job), written);
}

const BLOCK = 256;  // characters between two marks

// The last of `marks` (ascending) at or before `value`.
function markBefore(marks, value) {
  let low = 0;
  let high = marks.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (marks[middle] <= value) low = middle;
    else high = middle - 1;
  }
  return low;
}

// A field's characters with the bytes of each, read from a mark on.
// Subclasses give `marks` ({field, bytes, characters}: arrays) and
// walk(m, visit), which hands each character from mark m on to visit({at,
// length, from, bytes, text, characters}) while it answers true; in a
// field a CR LF is one line break, and so is a lone CR: one character.
class Side {
  // The characters a selection of [start, end) touches (the caret alone:
  // the one after it, or before it at the end): the first `limit` of
  // them, and the bytes [from, to) of them all.
  at(start, end, limit) {
    const units = [];
    const caret = start === end;
    this.walk(markBefore(this.marks.field, Math.max(0, start - 1)), (unit) => {
      if (unit.at + unit.length <= start && !(caret && unit.last)) return true;
      if (!caret && unit.at >= end) return false;
      units.push(unit);
      return !caret && units.length < limit;
    });
    if (units.length === 0) return null;
    let to = units[units.length - 1].from + units[units.length - 1].bytes.length;
    if (!caret && units.length === limit) {
      this.walk(markBefore(this.marks.field, end - 1), (unit) => {
        if (unit.at < end) to = unit.from + unit.bytes.length;
        return unit.at < end;
      });
    }
    return { units, from: units[0].from, to };
  }

  // The characters that hold the bytes [from, to): the first `limit` of
  // them, and where they all are in the field, [start, end).
  over(from, to, limit) {
    const units = [];
    this.walk(markBefore(this.marks.bytes, from), (unit) => {
      if (unit.from >= to) return false;
      if (unit.bytes.length === 0 || unit.from + unit.bytes.length <= from) return true;
      units.push(unit);
      return units.length < limit;
    });
    if (units.length === 0) return null;
    let end = units[units.length - 1].at + units[units.length - 1].length;
    if (units.length === limit) {
      this.walk(markBefore(this.marks.bytes, to - 1), (unit) => {
        if (unit.from < to && unit.bytes.length > 0) end = unit.at + unit.length;
        return unit.from < to;
      });
    }
    return { units, start: units[0].at, end };
  }

  // The character that the module counts as number `n` (from 0) among the
  // characters that gave bytes.
  character(n) {
    let found = null;
    this.walk(markBefore(this.marks.characters, n), (unit) => {
      if (unit.bytes.length > 0 && unit.characters === n) found = unit;
      return !found && unit.characters <= n;
    });
    return found;
  }
}

// A field's text as a job converted it (`raw`), converted again with the
// conversion's flags: a block at a time, then a character at a time from a
// mark. The field shows `shown` units of it. `keep`: the code page's bytes
// of it all are kept (`bytes`).
class TextSide extends Side {
  constructor(raw, shown, page, flags, keep) {
    super();
    Object.assign(this, { raw, page, flags });
    const pasted = (flags & MODULE.flags.pastedLineBreaks) !== 0;
    this.marks = { field: [0], bytes: [0], characters: [0], raw: [0] };
    const kept = [];
    const job = own.job_start(MODULE.modes.write, page, flags);
    try {
      let field = 0;
      let bytes = 0;
      let characters = 0;
      for (let at = 0; at < raw.length && field < shown;) {
        let next = Math.min(raw.length, at + BLOCK);
        // Never between the two halves of a character, nor between the CR
        // and the LF of a line break (a new job would take the LF for one).
        while (next < raw.length && (/[\uD800-\uDBFF]/.test(raw[next - 1]) || raw[next - 1] === '\r')) ++next;
        const block = raw.slice(at, next);
        const out = feedText(job, block);
        if (keep) kept.push(out);
        bytes += out.length;
        for (let i = 0; i < block.length;) {
          const size = block.codePointAt(i) > 0xFFFF ? 2 : 1;
          const ofCrLf = block[i] === '\n' && (i > 0 ? block[i - 1] : raw[at - 1]) === '\r';
          if (!ofCrLf) field += size;
          // Each character gives bytes, but a zero, left out, and the LF of
          // a pasted CR LF, which is one line break with it.
          if (block[i] !== '\0' && !(ofCrLf && pasted)) ++characters;
          i += size;
        }
        at = next;
        this.marks.field.push(field);
        this.marks.bytes.push(bytes);
        this.marks.characters.push(characters);
        this.marks.raw.push(at);
      }
    } finally {
      own.job_end(job);
    }
    this.shown = shown;
    if (keep) {
      this.bytes = new Uint8Array(kept.reduce((sum, out) => sum + out.length, 0));
      let at = 0;
      for (const out of kept) {
        this.bytes.set(out, at);
        at += out.length;
      }
    }
  }

  walk(m, visit) {
    const { raw } = this;
    let at = this.marks.field[m];
    let from = this.marks.bytes[m];
    let characters = this.marks.characters[m];
    const job = own.job_start(MODULE.modes.write, this.page, this.flags);
    try {
      for (let i = this.marks.raw[m]; i < raw.length && at < this.shown;) {
        let size = raw.codePointAt(i) > 0xFFFF ? 2 : 1;
        let bytes = feedText(job, raw.slice(i, i + size));
        let count = bytes.length > 0 ? 1 : 0;
        if (raw[i] === '\r' && raw[i + 1] === '\n') {
          const lf = feedText(job, '\n');
          if (lf.length > 0) ++count;
          bytes = Uint8Array.from([...bytes, ...lf]);
          size = 2;
        }
        const length = size === 2 && raw[i] === '\r' ? 1 : size;
        const unit = { at, length, from, bytes, text: raw.slice(i, i + size), characters, count, last: i + size >= raw.length || at + length >= this.shown };
        if (!visit(unit)) return;
        at += length;
        from += bytes.length;
        characters += count;
        i += size;
      }
    } finally {
      own.job_end(job);
    }
  }
}

// The characters the code page's `bytes` decode into, as the field shows
// them (`shown` units): each as long as the code page counts a character
// beginning there, or as the module's note of bytes that are no character
// says (a read job keeps the first hundred notes: it is asked again after
// the last of them).
class BytesSide extends Side {
  constructor(bytes, page, shown) {
    super();
    Object.assign(this, { input: bytes, shown, replaced: new Map(), text: '' });  // replaced: offset -> length
    into(own.selection_input, bytes);
    this.lengths = ownBytes(own.selection_lengths(page, bytes.length), bytes.length);
    for (let from = 0; from < bytes.length;) {
      const { decoded, notes, complete } = readJob(page, bytes.subarray(from));
      for (const note of notes) this.replaced.set(from + note.position, note.length);
      if (complete || notes.length === 0) {
        this.text += decoded;
        break;
      }
      // Known exactly up to the end of the last note kept; the rest is
      // read again from there.
      const last = notes[notes.length - 1];
      const end = from + last.position + last.length;
      let i = 0;
      for (let at = from; at < end; i += decoded.codePointAt(i) > 0xFFFF ? 2 : 1) at += this.lengthAt(at, decoded[i]);
      this.text += decoded.slice(0, i);
      from = end;
    }
    // A mark every BLOCK characters, stepping as walk() does.
    this.marks = { field: [0], bytes: [0], characters: [0], text: [0] };
    let at = 0;
    let from = 0;
    let characters = 0;
    for (let i = 0, count = 1; i < this.text.length && at < shown && from < bytes.length; ++count) {
      const step = this.step(i, from);
      at += step.shown;
      from += step.length;
      characters += step.count;
      i += step.size;
      if (count % BLOCK === 0) {
        this.marks.field.push(at);
        this.marks.bytes.push(from);
        this.marks.characters.push(characters);
        this.marks.text.push(i);
      }
    }
  }

  // The character of the text at `i`, decoded from byte `from`: its units
  // in the text (`size`), in the field (`shown`), its bytes (`length`),
  // the characters the module counts in it (`count`), and whether it
  // stands for bytes that are no character. A CR LF is one, as the field
  // shows it.
  step(i, from) {
    const { text } = this;
    const replaced = text[i] === '\uFFFD' && this.replaced.has(from);
    const size = text.codePointAt(i) > 0xFFFF ? 2 : 1;
    let length = this.lengthAt(from, text[i]);
    if (text[i] === '\r' && text[i + 1] === '\n') {
      length += this.lengths[from + length];
      return { size: 2, shown: 1, length, count: 2, replaced };
    }
    return { size, shown: size, length, count: 1, replaced };
  }

  // The bytes of the character `character` decoded from at offset `at`.
  lengthAt(at, character) {
    return character === '\uFFFD' && this.replaced.has(at) ? this.replaced.get(at) : this.lengths[at];
  }

  walk(m, visit) {
    const { text, input } = this;
    let at = this.marks.field[m];
    let from = this.marks.bytes[m];
    let characters = this.marks.characters[m];
    for (let i = this.marks.text[m]; i < text.length && at < this.shown && from < input.length;) {
      const step = this.step(i, from);
      const unit = {
        at, length: step.shown, from, bytes: input.subarray(from, from + step.length), text: text.slice(i, i + step.size),
        characters, count: step.count, replaced: step.replaced, last: i + step.size >= text.length || at + step.shown >= this.shown,
      };
      if (!visit(unit)) return;
      at += step.shown;
      from += step.length;
      characters += step.count;
      i += step.size;
    }
  }
}

// A read job over the code page's `bytes`: their text, the notes of bytes
// that are no character, and whether those are all of them.
function readJob(page, bytes) {
  const job = own.job_start(MODULE.modes.read, page, MODULE.flags.codePageInput);
  try {
    into((n) => own.job_input(job, n), bytes);
    const written = own.job_feed(job, bytes.length, 1);
    const decoded = new TextDecoder().decode(ownBytes(own.job_output(job), written));
    const notes = readNotes(job).filter((note) => note.kind === KINDS.noCharacter);
    return { decoded, notes, complete: own.job_note_count(job) === notes.length };
  } finally {
    own.job_end(job);
  }
}

// The notes of a job of this thread's module, as the worker reads them.
function readNotes(job) {
  const kept = own.job_notes_kept(job);
  const view = new DataView(own.memory.buffer, own.job_notes(job), kept * MODULE.noteSize);
  const notes = [];
  for (let i = 0; i < kept; ++i) {
    const note = {};
    for (const [name, [offset, type]] of Object.entries(MODULE.noteFields)) note[name] = view[`get${type}`](i * MODULE.noteSize + offset, true);
    notes.push(note);
  }
  return notes;
}

// ---- A conversion's two fields.

// The text a job converted from field `id`, as far as the page holds it.
function rawOf(source, id) {
  switch (source.kind) {
    case 'typed': return fieldText(id);
    case 'result': case 'pasted': return source.text;
    default: return source.shown;
  }
}

// The field a conversion read: a text, or a file of the code page's bytes
// (its start, which the field shows; the module leaves its zeros out, as
// it does converting it). `keep`: its code page's bytes kept (`bytes`).
function sideOf(pair, id, source, keep) {
  const shown = fieldText(id).length;
  if (source.kind === 'opened' && source.encoding === 'code-page') {
    const side = new BytesSide(source.head.filter((byte) => byte !== 0), pair.page, shown);
    side.bytes = side.input;
    side.whole = !source.partial;
    return side;
  }
  const { pasted, crlf } = pair.request;
  const raw = rawOf(source, id);
  const side = new TextSide(raw, shown, pair.page, textFlags({ separators: pair.decode && pair.separators, pasted, crlf }), keep);
  side.whole = !source.partial && side.marks.raw[side.marks.raw.length - 1] >= raw.length;
  return side;
}

// A byte as each form writes it: \x and two digits, or a run of anything
// but its separators (commas and blanks) and backslashes.
const WRITTEN_BYTE = /\\x[0-9a-fA-F]{2}|[^,\s\\]+/g;

// Encoding: the text's characters, and the bytes as the form wrote them,
// the k-th written being the text's byte k.
class EncodeTables {
  constructor(pair) {
    this.text = sideOf(pair, pair.from, pair.fromSource, false);
    this.written = fieldText(pair.to);
    const starts = [];
    const ends = [];
    for (const match of this.written.matchAll(WRITTEN_BYTE)) {
      starts.push(match.index);
      ends.push(match.index + match[0].length);
    }
    this.starts = Uint32Array.from(starts.length > 0 ? starts : [0]);
    this.ends = Uint32Array.from(ends.length > 0 ? ends : [0]);
  }
  // Byte k's place in the field, [start, end).
  number(k) {
    return [this.starts[k], this.ends[k]];
  }
}

// The numbers of a piece in the module's list (selection.cpp).
const PIECE = 5;

// Decoding: the byte-set text's characters with the code page's bytes they
// are, its pieces as the lenient reading takes them (where the field shows
// only the start of the text, the last, cut off, is left out), and the
// characters of the bytes they give.
class DecodeTables {
  constructor(pair) {
    this.text = sideOf(pair, pair.from, pair.fromSource, true);
    into(own.selection_input, this.text.bytes);
    const n = own.selection_pieces(this.text.bytes.length, pair.form || 0);
    this.list = new Uint32Array(own.memory.buffer, own.selection_piece_list(), PIECE * n).slice();
    this.total = n;
    this.count = this.text.whole ? n : n - 1;
    this.starts = new Float64Array(this.count);  // where each piece begins among the code page's bytes
    for (let i = 0; i < this.count; ++i) this.starts[i] = this.list[PIECE * i];
    this.given = new Float64Array(this.count + 1);  // where each piece's bytes begin among all given
    for (let i = 0; i < this.count; ++i) this.given[i + 1] = this.given[i] + this.list[PIECE * i + 2];
    const given = ownBytes(own.selection_given(), this.given[this.count]);
    this.decoded = new BytesSide(given, pair.page, fieldText(pair.to).length);
    this.field = fieldText(pair.from);
  }

  // Piece i: where its text is among the code page's bytes of the text
  // ([from, to); a byte-set text's comma at `to`), the bytes it gives, its
  // fault and value, and where it is in the field, [at, end).
  piece(i) {
    const [from, to, count, fault, value] = this.list.subarray(PIECE * i, PIECE * i + PIECE);
    const first = this.text.over(from, from + 1, 1);
    const comma = this.text.over(to, to + 1, 1);
    const at = first ? first.start : comma ? comma.start : this.field.length;
    const last = to > from ? this.text.over(to - 1, to, 1) : null;
    const end = last ? last.end : at;
    return { from, to, count, fault, value, given: this.given[i], at, end, text: this.field.slice(at, end),
      position: first ? first.units[0].characters + 1 : 0 };
  }
  // The piece that the code page's byte `c` of the text is in, or -1: the
  // bytes up to the next piece are of the one before it (a byte-set
  // text's comma, another form's separators).
  pieceAt(c) {
    if (this.count === 0 || c < this.starts[0]) return -1;
    const i = markBefore(this.starts, c);
    return i + 1 < this.total ? (c < this.list[PIECE * (i + 1)] ? i : -1) : (c <= this.list[PIECE * i + 1] ? i : -1);
  }
  // The piece that gives byte `g` of all they give.
  pieceGiving(g) {
    return Math.min(markBefore(this.given, g), this.count - 1);
  }
}

function tablesOf(pair) {
  if (pair.tables === undefined && own) {
    try {
      pair.tables = pair.decode ? new DecodeTables(pair) : new EncodeTables(pair);
    } catch {
      // The module failed: this conversion is not mapped, and the module
      // is made anew for what comes next.
      pair.tables = null;
      own = null;
      compiled.then(startOwn, () => {});
    }
  }
  return pair.tables || null;
}

// ---- A selection taken.

const LINE_ITEMS = 8;
const ASKED = LINE_ITEMS + 1;  // one more than the line says, to know there is more

// A character and its bytes, as the line says it.
function describeUnit(unit, page) {
  const points = Array.from(unit.text, (c) => character(c.codePointAt(0))).join(' ');
  const shown = /^[\x00-\x08\x0B\x0C\x0E-\x1F]$/.test(unit.text) ? '' : `${visible(unit.text)} `;
  if (unit.bytes.length === 0) return `${shown}${points}：略去，文本中不能有零`;
  const bytes = `${Array.from(unit.bytes, (b) => b.toString(16).toUpperCase().padStart(2, '0')).join(' ')}（${unit.bytes.join(',')}）`;
  if (unit.replaced) return `${shown}${points}：${bytes}不是代码页 ${page} 的字符`;
  if (unit.bytes.length === 1 && unit.bytes[0] === 63 && unit.text !== '?') {
    const code = unit.text.codePointAt(0);
    return `${shown}${points}：${code >= 0xD800 && code < 0xE000 ? '单独的代理项' : `代码页 ${page} 中没有`}，写作 ?（63）`;
  }
  return `${shown}${points}：${bytes}`;
}

// A piece the reading of form `form` did not take as one byte, as its
// note says it: its kinds of note follow PieceFault::Kind from 1.
function describePiece(piece, form) {
  const kept = MODULE.pieceStartKept;
  return describeNote({ kind: KINDS.pieceNoNumber - 1 + piece.fault, value: piece.value,
    text: piece.text.slice(0, kept), length: piece.text.length > kept ? 1 : 0, position: piece.position }, null, form);
}

// What a selection of [start, end) in field `id` selects in the other
// field of `pair`: {range: [start, end] or null, items of the line}.
function mapEncode(pair, t, id, start, end) {
  if (id === pair.from) {
    const found = t.text.at(start, end, ASKED);
    if (!found) return null;
    const numbers = t.starts.length;
    let range = null;
    if (found.from < numbers && found.to > found.from) range = [t.number(found.from)[0], t.number(Math.min(found.to, numbers) - 1)[1]];
    // What gave nothing (a zero): the caret where it would be.
    else if (found.to === found.from) range = found.from < numbers ? [t.starts[found.from], t.starts[found.from]] : null;
    return { range, items: found.units.map((unit) => describeUnit(unit, pair.page)) };
  }
  const first = markBefore(t.starts, start);
  const last = end > start ? markBefore(t.starts, end - 1) : first;
  const found = t.text.over(first, last + 1, ASKED);
  if (!found) return null;
  return { range: [found.start, found.end], items: found.units.map((unit) => describeUnit(unit, pair.page)) };
}

function mapDecode(pair, t, id, start, end) {
  if (id === pair.from) {
    const found = t.text.at(start, end, ASKED);
    if (!found) return null;
    const first = t.pieceAt(found.from);
    if (first < 0) return null;
    const through = t.pieceAt(Math.max(found.from, found.to - 1));
    const last = through < 0 ? t.count - 1 : through;
    const from = t.given[first];
    const to = t.given[last + 1];
    const chars = to > from ? t.decoded.over(from, to, ASKED) : null;
    const faults = [];
    for (let i = first; i <= last && faults.length < ASKED; ++i) {
      if (t.list[PIECE * i + 3] !== 0) faults.push(describePiece(t.piece(i), pair.formName));
    }
    let range = chars ? [chars.start, chars.end] : null;
    if (!chars) {
      // Pieces that gave nothing: the caret where what they gave would be.
      const next = t.decoded.over(from, from + 1, 1);
      const at = next ? next.start : fieldText(pair.to).length;
      range = [at, at];
    }
    return { range, items: [...faults, ...(chars ? chars.units.map((unit) => describeUnit(unit, pair.page)) : [])] };
  }
  const found = t.decoded.at(start, end, ASKED);
  if (!found || t.count === 0) return null;
  const first = t.piece(t.pieceGiving(found.from));
  const last = t.piece(t.pieceGiving(Math.max(found.from, found.to - 1)));
  return { range: [first.at, last.end], items: found.units.map((unit) => describeUnit(unit, pair.page)) };
}

// Whether `pair`'s fields still stand for what the conversion read and made.
const joined = (s, pair) => sourceOf(s, pair.from) === pair.fromSource && sourceOf(s, pair.to) === pair.toSource;

// The user's selection, taken: what it selects in the fields a conversion
// joined it to, and the line of the last such conversion.
function selectionTaken(s, { field, start, end }) {
  s.selection = { field, start, end };
  const ranges = [];
  let line = [];
  for (const pair of Object.values(s.pairs).sort((a, b) => a.n - b.n)) {
    if (!joined(s, pair) || (pair.from !== field && pair.to !== field)) continue;
    const t = tablesOf(pair);
    const found = t && (pair.decode ? mapDecode : mapEncode)(pair, t, field, start, end);
    if (!found) continue;
    if (found.range) ranges.push({ field: field === pair.from ? pair.to : pair.from, start: found.range[0], end: found.range[1] });
    line = found.items.length > LINE_ITEMS ? [...found.items.slice(0, LINE_ITEMS), '……'] : found.items;
  }
  s.mapped = ranges.length > 0 || line.length > 0 ? { ranges, line } : null;
}

// The range of field text `text` that holds its character number `n`
// (from 1, a line break one), as a note counts.
function characterRange(text, n) {
  let at = 0;
  for (let i = 1; i < n && at < text.length; ++i) at += text.codePointAt(at) > 0xFFFF ? 2 : 1;
  if (at >= text.length) return null;
  return [at, at + (text.codePointAt(at) > 0xFFFF ? 2 : 1)];
}

// What note `index` names, as a selection in its field, or null.
function noteRange(s, index) {
  const item = s.notes.items[index];
  const note = item && item.note;
  if (!note) return null;
  const pair = s.notes.pair;
  const named = (field, range) => range && { field, start: range[0], end: range[1] };
  if (s.notes.field) return named(s.notes.field, characterRange(fieldText(s.notes.field), note.position));
  // A file of the code page's bytes is noted by its bytes, not as the field counts.
  if (!pair || !joined(s, pair) || pair.fromSource.encoding === 'code-page') return null;
  if (!pair.decode) return named(pair.from, characterRange(fieldText(pair.from), note.position));
  const t = tablesOf(pair);
  if (!t) return null;
  if (note.kind === KINDS.noCharacter) {
    const found = t.decoded.over(note.position, note.position + 1, 1);
    return found && named(pair.to, [found.start, found.end]);
  }
  const unit = t.text.character(note.position - 1);
  const i = unit ? t.pieceAt(unit.from) : -1;
  if (i < 0) return null;
  const piece = t.piece(i);
  return named(pair.from, [piece.at, piece.end]);
}

// Which notes name something the page can select.
const selectable = (note) => Boolean(note.note) && note.note.kind !== KINDS.notUtf8;
