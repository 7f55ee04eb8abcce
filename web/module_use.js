// What the worker and the page alike need to use the module: its imports,
// and a field's text as the module takes it. build_page.py puts this
// before each of their scripts.

// The module imports three WASI calls it never needs here.
const WASI = { fd_close: () => 52, fd_seek: () => 52, fd_write: () => 52 };

// A field can hold a lone surrogate, which UTF-8 cannot: it goes as its
// three bytes (ED A0-BF 80-BF), for the module to note (Job::Flags).
const LONE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;
const HAS_LONE = new RegExp(LONE.source);

function encodeWithLoneSurrogates(encoder, piece, into) {
  if (typeof piece.isWellFormed === 'function' ? piece.isWellFormed() : !HAS_LONE.test(piece)) {
    return encoder.encodeInto(piece, into).written;
  }
  let written = 0;
  let at = 0;
  for (const match of piece.matchAll(LONE)) {
    written += encoder.encodeInto(piece.slice(at, match.index), into.subarray(written)).written;
    const unit = piece.charCodeAt(match.index);
    into.set([0xED, 0x80 | ((unit >> 6) & 0x3F), 0x80 | (unit & 0x3F)], written);
    written += 3;
    at = match.index + 1;
  }
  return written + encoder.encodeInto(piece.slice(at), into.subarray(written)).written;
}

// The flags of a job on a field's text (Job::Flags): `pasted`, its line
// breaks as the clipboard had them; `crlf`, written CR LF; `separators`,
// blanks, line breaks, ， and ; separate numbers too.
function textFlags({ separators, pasted, crlf }) {
  const flags = MODULE.flags;
  return flags.loneSurrogates | (separators ? flags.moreSeparators : 0) | (pasted ? flags.pastedLineBreaks : 0)
    | (crlf ? flags.crLf : 0);
}
