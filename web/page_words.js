// ---- Words: what the page says, in Chinese, each kind written once.

// The module's layout (module.cpp), put here when the page is built.
const MODULE = {} /*@MODULE_LAYOUT@*/;
const KINDS = MODULE.noteKinds;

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

// A file that could not be read as it was opened: changed or gone since.
class ReadFailed extends Error {
  constructor(name) {
    super(name);
    this.name = 'ReadFailed';
    this.file = name;
    this.words = `无法读取文件 ${name}：它在打开之后已改变或已不存在。请重新打开。`;
  }
}

function describeError(error) {
  if (error && error.name === 'PlimsettError') return error.message;
  if (error instanceof ReadFailed) return error.words;
  const name = error && (error.name || (error.constructor && error.constructor.name));
  return ERROR_WORDS[name] || `发生了意外的错误（${name || '未知'}）`;
}

// Why the page cannot start, and what the user can do about it.
function unableWords(error) {
  if (error && error.name === 'NoWebAssembly') {
    return '页面无法启动：这个浏览器没有开启 WebAssembly（有的浏览器设置或单位的策略会关闭它），而转换要用它。'
      + '请在浏览器设置中允许 WebAssembly，或换一个浏览器打开这个文件。';
  }
  if (error && (error.name === 'CompileError' || error.name === 'LinkError' || error.name === 'EvalError')) {
    return '页面无法启动：浏览器无法运行页面中的转换模块（WebAssembly），可能是浏览器太旧，或页面文件不完整。'
      + '请用新版的浏览器打开，或重新下载这个文件。';
  }
  return `页面无法启动：${describeError(error)}。请重新载入页面；仍不行时，请换一个浏览器打开这个文件。`;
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

// A text as a note shows it, where line breaks and tabs would be lost:
// written as they are typed.
const visible = (text) => text.replace(/\r/g, '\\r').replace(/\n/g, '\\n').replace(/\t/g, '\\t');

function pieceText(note) {
  return `“${visible(note.text)}${note.length ? '……' : ''}”`;
}

// One line for each kind of note. `form`: the name of the form a piece was
// read in; in a form other than decimal, a piece that is not one byte of
// it gives nothing.
function describeNote(note, page, form = 'decimal') {
  const piece = () => `第 ${note.position} 个字符起的片段 ${pieceText(note)}`;
  const signed = note.value | 0;
  if (form !== 'decimal') {
    switch (note.kind) {
      case KINDS.pieceNoNumber: return `${piece()}不是 ${form} 形式的字节，不产生字节`;
      case KINDS.pieceTextAfterNumber: return `${piece()}在字节之后还有别的内容，不产生字节`;
      case KINDS.pieceOutOfRange: return `${piece()}超出一个字节，不产生字节`;
      default: break;
    }
  }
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

// The list under the status line for a conversion's result: each note with
// what it names (`note`, for selecting it), then a count of the rest; the
// hint first where a decode of the byte-set text (`form` 0; `forms`, as
// the worker offers them) read without the other separators and the
// pieces look separated by them.
function notesOf(result, page, { decode, separators, form = 0, forms = [] }) {
  const name = forms[form] ? forms[form].name : 'decimal';
  const notes = result.notes.map((note) => ({ text: describeNote(note, page, name), note }));
  if (result.noteCount > result.notes.length) notes.push({ text: `……另有 ${count(result.noteCount - result.notes.length)} 处` });
  const separated = result.notes.some((note) => note.kind === KINDS.pieceTextAfterNumber && SEPARATED.test(note.text));
  if (decode && form === 0 && separated && !separators) {
    notes.unshift({ hint: true, text: '只有半角逗号“,”分隔数字；这些数字像是用空白、换行、“，”或“;”分隔的。' });
  }
  return notes;
}

// Above the notes, where a decode of the byte-set text read pieces that
// look like another form: which, and why the byte-set text reads them as
// it did; its button reads the field in that form.
function formHintOf(result, { decode, form = 0, forms = [] }) {
  const like = forms[result.looksLike];
  if (!decode || form !== 0 || !(result.looksLike > 0) || !like) return null;
  return {
    form: like.name,
    text: `没有读作一个字节的片段像是 ${like.name} 形式（如 ${like.example}）。文本型字节集把每个数读作它的全部字节`
      + `（-42 读作 D6 FF FF FF 四个字节），这个结果没有改变；${like.name} 形式按每个片段一个字节读。`,
  };
}

// ---- What a file is read in: the code page chosen, or one of these. (The
// code pages' names come with them from the module: state.codePages.)

const ENCODING_NAMES = { 'utf-8': 'UTF-8', 'utf-16le': 'UTF-16 LE', 'utf-16be': 'UTF-16 BE' };

function encodingName(encoding, page) {
  return ENCODING_NAMES[encoding] || `代码页 ${page}`;
}

// ---- What the page says of its own actions.

const conversionWords = (decode) => (decode ? '把字节集转换到文本' : '把文本转换到字节集');

// What runs, while it runs; with what it refused meanwhile.
function runningWords(job, refused) {
  if (refused.length === 0) return job.says;
  const what = refused.filter(Boolean).map((words) => `；${words}`).join('');
  return `${job.phase === 'reading' ? '正在读取文件' : '正在转换'}，请稍候或取消${what}。`;
}

function openedWords(name, size, encoding, page) {
  return `已打开 ${name}（${describeSize(size)}，按 ${encodingName(encoding, page)} 读）；`
    + (size > FILE_START_SHOWN ? '字段里只显示开头，转换用整个文件。' : '转换用文件的内容。')
    + ' 读法不对时，可在“打开的文件按”中另选。';
}

function convertedWords(result, page, decode, form = 'decimal') {
  const how = form === 'decimal' ? `代码页 ${page}` : `代码页 ${page}，${form} 形式`;
  let line = decode
    ? `完成（${how}）：结果 ${count(result.characters)} 个字符，${count(result.bytes)} 字节。`
    : `完成（${how}）：结果 ${count(result.bytes)} 个数，即代码页中的 ${count(result.bytes)} 字节。`;
  if (result.saved) line += ` 结果已写入文件 ${result.saved}，字段里只显示开头。`;
  else if (!('text' in result)) line += ' 结果太长，字段里只显示开头；可保存或复制整个结果。';
  const others = result.noteCount - result.pieceCount;
  if (others > 0) line += ` 有 ${count(others)} 处无法如实转换，见下。`;
  if (result.pieceCount > 0) line += ` 有 ${count(result.pieceCount)} 个片段没有读作一个字节，见下。`;
  return line;
}

// Under a field that shows only the start of what it stands for.
function partialWords(id, source) {
  const what = { pasted: '粘贴的文本', opened: '文件' }[source.kind] || (id === 'byte-set' ? '字节集' : '文本');
  const offered = id === 'text' ? '' : '可保存或复制，';
  const size = source.kind === 'pasted' ? `${count(source.length)} 个字符` : describeSize(source.size);
  return source.kind === 'saved'
    ? `只显示开头；整个结果（${size}）已写入文件 ${source.name}。`
    : `只显示开头；整个${what}共 ${size}，${offered}转换也用整个${what}。`;
}

// Under a field a job writes, while it runs.
const writtenWords = (job) => (job.kind === 'convert'
  ? '正在把转换的结果写入这个字段，结束前不能在其中输入。'
  : '正在把文件读入这个字段，结束前不能在其中输入。');
