// ---- The state, and update(): the one place where it changes.
//
// Every event, the user's or the page's own, goes through update(), which
// takes it as TABLE (page_table.js) says for the phase the page is in, and
// hands back the effects it asks for (a job to run, a worker to end, a
// choice to remember); draw() then shows the state. Nothing else changes
// the state, and jobs only read it: what a job makes comes back as an
// event.

const FIELDS = ['text', 'byte-set', 'decoded-text'];
// The field each conversion reads, and the one it writes.
const CONVERSIONS = [{ from: 'text', to: 'byte-set', button: 'encode' }, { from: 'byte-set', to: 'decoded-text', button: 'decode' }];

// The user's choices, each shown by its control. A choice that `rereads`
// makes the files opened into fields be read again; `redoes` names the
// conversions that take it, done again where one ran while it changed;
// `word` names it where the page says it changed.
const CHOICES = {
  codePage: { control: 'code-page', rereads: true, word: '代码页' },
  form: { control: 'form', row: 'form', redoes: ['encode', 'decode'], word: '形式' },
  fileEncoding: { control: 'file-encoding', rereads: true, word: '“打开的文件按”' },
  separators: { control: 'more-separators', redoes: ['decode'], word: '分隔数字的方式' },
  lineBreak: { control: 'line-break', redoes: ['encode'], word: '文本中的换行' },
  saveEncoding: { control: 'save-encoding', redoes: [], word: '“文本保存为”' },
};

// What a field stands for, one of:
//   {kind: 'typed'}                        its own text (LF line breaks)
//   {kind: 'pasted', text, shown, length}  a long paste, with what the field
//                                          held around it; CR LF and CR still in it
//   {kind: 'opened', file, name, encoding, digest, size, read, head, shown}
//                                          a file, read with the choices `read`
//   {kind: 'result', text, shown}          a result's exact text (CR LF kept)
//   {kind: 'kept', blob, size, characters, shown}  a long result, kept in the page
//   {kind: 'saved', file, name, size, shown}  a long result written to a file
// `shown`: what the page puts into the field (its start, where `partial`:
// the field is then read only); a typed source has none, the field holds it.
const typed = (shown) => (shown === undefined ? { kind: 'typed' } : { kind: 'typed', shown });

// A long paste, a long result or file: the field shows its start.
const FILE_START_SHOWN = 16 << 10;

const state = {
  phase: 'starting',
  codePages: [],       // what the worker offers, once it has started: {number, name}
  forms: [],           // the same: {name, example, writes, reads}, decimal first
  unable: null,        // why the page cannot start
  // {codePage, form, fileEncoding, separators, lineBreak, saveEncoding}: as
  // the controls show them when the page loads, and code page 936 and
  // decimal until the worker says which it offers.
  choices: {
    ...Object.fromEntries(Object.entries(CHOICES).map(([name, { control }]) => {
      const element = document.getElementById(control);
      return [name, element.type === 'checkbox' ? element.checked : element.value];
    })),
    codePage: '936',
    form: 'decimal',
  },
  fields: Object.fromEntries(FIELDS.map((id) => [id, { source: typed(), name: null, put: 0 }])),
  job: null,           // what runs: {id, kind, phase, says, progress, controller, writes, ...}
  queue: [],           // events kept for when the page is idle: {event, sentence}
  reread: false,       // the reading of files changed while something ran
  said: [],            // the status line: {text}, or {job: id} where a job's words go
  refused: [],         // what the page refused while the job runs ('' for a conversion)
  notes: { items: [], pair: null },  // the list under the status line, and its conversion
  pairs: {},           // 'encode', 'decode': the fields the last such conversion joined
  selection: null,     // where the user selects: {field, start, end}
  mapped: null,        // what that selects elsewhere, and the line under the fields
  select: null,        // a selection the page makes: {field, start, end, n}
  focus: null,         // where the focus goes: {id, n}
  dropping: null,      // the field a file is dragged over
  downloads: [],       // files handed to the browser: {blob, name}
};

let lastId = 0;
let asked = 0;  // numbers the page's own selections and moves of the focus

const isBusy = (s) => s.phase === 'reading' || s.phase === 'converting';
// Whether the worker offers code page `page` (a number, or its digits).
const offers = (s, page) => s.codePages.some(({ number }) => number === Number(page));
// The number of form `name` among those the worker offers (its Forms()), or -1.
const formNumber = (s, name) => s.forms.findIndex((form) => form.name === name);
const sourceOf = (s, id) => s.fields[id].source;
// Whether the running job writes field `id`: nothing typed goes there.
const writes = (s, id) => Boolean(s.job && s.job.writes.includes(id));

// ---- What the status line says.

// A new statement: what the user's action begins says it alone.
function begin(s) {
  s.said = [];
}
function add(s, text) {
  const sentence = { text };
  if (text) s.said.push(sentence);
  return sentence;
}
// Puts `by` where `sentence` is, or at the end where it is no longer said.
function replace(s, sentence, by) {
  const at = s.said.indexOf(sentence);
  if (at >= 0) s.said.splice(at, 1, ...by);
  else s.said.push(...by);
}

// ---- The rows of TABLE.

// The row of TABLE that `event` is.
function rowOf(s, event) {
  switch (event.type) {
    case 'choose': return event.again || CHOICES[event.name].rereads ? 'reading' : CHOICES[event.name].row || 'option';
    case 'save': case 'copy': return keeping(s, event);
    case 'select': case 'note': case 'drag': case 'scroll': return 'look';
    default: return event.type;
  }
}

// Saving and copying: 'take' where the page holds the text; 'check' for a
// file opened into the field, which is read again and checked against what
// was opened first; 'module' where the worker makes the bytes or the text.
function keeping(s, { type, field }) {
  const source = sourceOf(s, field);
  if (type === 'save' && field === 'decoded-text' && s.choices.saveEncoding === 'code-page') return 'module';
  if (source.kind !== 'opened') return 'take';
  return type === 'copy' && source.encoding === 'code-page' ? 'module' : 'check';
}

function update(s, event) {
  const effects = [];
  take(s, event, effects);
  // Once idle, what was kept for the end of a job: the files read again,
  // then what was queued, in order.
  while (s.phase === 'idle' && (s.reread || s.queue.length > 0)) {
    if (s.reread) {
      s.reread = false;
      take(s, { type: 'choose', again: true }, effects);
    } else {
      const { event: next, sentence } = s.queue.shift();
      take(s, { ...next, sentence }, effects);
    }
  }
  return effects;
}

// One event, as its cell says.
function take(s, event, effects) {
  const row = rowOf(s, event);
  const rule = TABLE[row][s.phase];
  switch (rule.how) {
    case 'ignore': break;
    case 'refuse': refuse(s, event); break;
    case 'queue': queue(s, event); break;
    case 'cancel': cancel(s, rule, effects); break;
    default: ACT[row](s, event, rule, effects);
  }
}

// The words of a refusal: where something runs, in its place on the status
// line (they stay until the user's next action, the end of the job
// included); before the page is ready, what waits for it; where it cannot
// start, why.
function refuse(s, event) {
  const what = refusedWhat(event);
  if (isBusy(s)) s.refused.push(what);
  else if (s.phase === 'starting') add(s, `页面正在启动，请稍候${what ? `；${what}` : ''}。`);
  else s.said = [{ text: s.unable }];
}

function refusedWhat(event) {
  switch (event.type) {
    case 'open': return `没有打开 ${event.files.map((file) => file.name).join('、')}，请在结束后再打开`;
    case 'save': return '没有保存';
    case 'copy': return '没有复制';
    default: return '';
  }
}

// Kept for when the page is idle, and said; asked twice, kept once, and
// said again where the user's actions since have cleared the status line.
function queue(s, event) {
  const kept = s.queue.find((k) => k.event.type === event.type && k.event.decode === event.decode
    && k.event.files === event.files);
  if (kept) {
    if (!s.said.includes(kept.sentence)) s.said.push(kept.sentence);
    return;
  }
  const when = s.phase === 'starting' ? '页面正在启动，启动后' : '读完后';
  const what = event.type === 'open' ? `打开 ${event.files[0].name}` : conversionWords(event.decode);
  s.queue.push({ event, sentence: add(s, `${when}${what}。`) });
}

// What runs ends, and what was queued with it.
function cancel(s, rule, effects) {
  const job = s.job;
  const dropped = s.queue.splice(0);
  if (!job && dropped.length === 0) return;
  const said = ['已取消。'];
  for (const { event } of dropped) if (event.type === 'convert' || event.type === 'readAs') said.push(`没有${conversionWords(event.decode)}。`);
  if (job) {
    effects.push(() => abortJob(job));
    s.job = null;
    // A re-reading cancelled: the choices are again those the files in the
    // fields were read with.
    if (job.kind === 'reread') {
      s.reread = false;
      for (const [name, value] of Object.entries(job.before)) {
        if (s.choices[name] === value) continue;
        choose(s, name, value, effects);
        said.push(`${CHOICES[name].word}已改回原来的选择，与字段里的文件的读法一致。`);
      }
    }
    if (job.button) s.focus = { id: job.button, n: ++asked };
  }
  if (rule.to) s.phase = rule.to;
  s.said = said.map((text) => ({ text }));
  s.notes = { items: [], pair: null };
  s.refused = [];
}

// A choice taken; the code page and the form chosen by the user are
// remembered in the browser (one asked for by the address is not), and the
// form is kept in the address.
function choose(s, name, value, effects, remembered = true) {
  s.choices[name] = value;
  if (name in REMEMBERED && remembered) effects.push(() => remember(name, value));
  if (name === 'form') effects.push(() => keepInAddress('form', value));
}

// A job starts: the page is in `phase` until it ends. Its words go where
// the event that queued it was said, or begin what the page says.
function start(s, phase, event, job, effects) {
  Object.assign(job, { id: ++lastId, phase, progress: 0, controller: new AbortController() });
  job.writes = job.writes || [];
  s.job = job;
  s.phase = phase;
  s.refused = [];
  const slot = { job: job.id };
  if (event.sentence) {
    replace(s, event.sentence, [slot]);
  } else if (event.again) {
    s.said.push(slot);
  } else {
    s.said = [slot];
    s.notes = { items: [], pair: null };
  }
  effects.push(() => perform(job));
}

// A job ended: its place on the status line gets `words`, and what the
// page refused while it ran is said after them.
function ended(s, rule, words) {
  const job = s.job;
  s.job = null;
  s.phase = rule.to;
  const said = [words, ...s.refused.filter(Boolean).map((what) => `${what}。`)].filter(Boolean);
  replace(s, s.said.find((sentence) => sentence.job === job.id), said.map((text) => ({ text })));
  s.refused = [];
}

function setSource(s, id, source) {
  const field = s.fields[id];
  field.source = source;
  field.put += 1;
}

// A field whose file can no longer be read: emptied, so that it stands
// for what it shows; a conversion queued from it is not done.
function letGo(s, id) {
  setSource(s, id, typed(''));
  s.fields[id].name = null;
  notFrom(s, id);
}

// The conversions queued from field `id`, whose file was not read: dropped,
// and said.
function notFrom(s, id) {
  for (const kept of s.queue.filter(({ event }) => (event.type === 'convert' || event.type === 'readAs') && CONVERSIONS[+event.decode].from === id)) {
    s.queue.splice(s.queue.indexOf(kept), 1);
    replace(s, kept.sentence, [{ text: `没有${conversionWords(kept.event.decode)}：文件没有读成。` }]);
  }
}

// ---- What each row does where it is not refused, queued or cancelled.

const ACT = {
  convert(s, event, rule, effects) {
    const { from, to, button } = CONVERSIONS[+event.decode];
    const held = sourceOf(s, from);
    // The result is saved under the opened file's name, or under that of
    // the result it was made from.
    const base = held.kind === 'opened' ? baseName(held.name) : s.fields[from].name;
    const decode = Boolean(event.decode);
    const page = Number(s.choices.codePage);
    const choices = { ...s.choices };
    const form = Math.max(0, formNumber(s, s.choices.form));
    start(s, rule.to, event, {
      kind: 'convert', decode, from, to, button, held, base, page, form, choices, writes: [to],
      request: requestOf(s, from, !decode), name: saveName(to, base), says: '正在转换……',
    }, effects);
  },

  open(s, event, rule, effects) {
    const [file, ...others] = event.files;
    start(s, rule.to, event, {
      kind: 'open', field: event.field, file, choices: { ...s.choices }, writes: [event.field],
      says: `正在读取 ${file.name}……`,
    }, effects);
    if (others.length > 0) add(s, `没有打开 ${others.map((other) => other.name).join('、')}：一次只打开一个文件。`);
  },

  // A choice of how files are read: taken; the fields' files read again,
  // now, or when what runs ends.
  reading(s, event, rule, effects) {
    if (!event.again) choose(s, event.name, event.value, effects, !event.address);
    const opened = FIELDS.filter((id) => sourceOf(s, id).kind === 'opened');
    if (rule.how === 'keep') {
      // A file being read now is read with the choices it started with:
      // it too is read again.
      const reading = s.job.kind === 'open' || s.job.kind === 'reread';
      if ((opened.length > 0 || reading) && !s.reread) {
        add(s, `读法已改变：打开的文件将在${s.phase === 'reading' ? '读取' : '转换'}结束后重新读取。`);
        s.reread = true;
      }
      return;
    }
    if (rule.how !== 'start' || opened.length === 0) return;
    const items = opened.map((field) => ({ field, source: sourceOf(s, field) }));
    start(s, rule.to, event, {
      kind: 'reread', items, choices: { ...s.choices }, before: { ...items[0].source.read },
      writes: opened, says: `正在读取 ${items.map((item) => item.source.name).join('、')}……`,
    }, effects);
  },

  // The form: taken as any other choice is, and remembered.
  form(s, event, rule, effects) {
    choose(s, event.name, event.value, effects, !event.address);
    ACT.option(s, event, rule);
  },

  // The hint's button: the form it names chosen, and the byte-set field
  // decoded in it.
  readAs(s, event, rule, effects) {
    choose(s, 'form', event.form, effects);
    ACT.convert(s, { ...event, decode: true }, rule, effects);
  },

  // Any other choice: taken. A conversion running that took the old one is
  // done again when it ends.
  option(s, event, rule) {
    s.choices[event.name] = event.value;
    const job = s.job;
    if (rule.how !== 'keep' || !job || job.kind !== 'convert') return;
    if (!(CHOICES[event.name].redoes || []).includes(job.decode ? 'decode' : 'encode')) return;
    if (s.queue.some((kept) => kept.event.type === 'convert' && kept.event.decode === job.decode)) return;
    const sentence = add(s, `${CHOICES[event.name].word}已改变：转换结束后再${conversionWords(job.decode)}一次。`);
    s.queue.unshift({ event: { type: 'convert', decode: job.decode }, sentence });
  },

  // Saving or copying what the page holds: at once.
  take(s, event, rule, effects) {
    if (writes(s, event.field)) {
      refuse(s, event);
      return;
    }
    const name = saveName(event.field, s.fields[event.field].name);
    if (event.type === 'save') {
      s.downloads.push({ blob: blobOf(s, event.field), name });
      return;
    }
    if (!isBusy(s)) begin(s);
    const source = sourceOf(s, event.field);
    const size = source.kind === 'saved' || source.kind === 'kept' ? source.size : 0;
    if (size > COPY_LIMIT) {
      add(s, `结果有 ${describeSize(size)}，太大，不便复制；请保存为文件。`);
      return;
    }
    const text = textAtHand(s, event.field);
    const characters = source.kind === 'kept' ? source.characters : null;
    effects.push(() => copyNow(text, characters));
  },

  // A file opened into a field, read again and checked first.
  check(s, event, rule, effects) {
    const source = sourceOf(s, event.field);
    start(s, rule.to, event, {
      kind: 'check', field: event.field, source, copy: event.type === 'copy',
      name: saveName(event.field, s.fields[event.field].name), says: `正在读取 ${source.name}……`,
    }, effects);
  },

  // A text saved in the code page, or a file of the code page copied: the
  // worker makes the bytes or the text.
  module(s, event, rule, effects) {
    const page = Number(s.choices.codePage);
    const name = saveName(event.field, s.fields[event.field].name);
    const source = sourceOf(s, event.field);
    start(s, rule.to, event, event.type === 'save'
      ? { kind: 'write', field: event.field, page, name, request: requestOf(s, event.field, true), says: `正在按代码页 ${page} 保存 ${name}……` }
      : { kind: 'copy', field: event.field, page, source, request: requestOf(s, event.field, false), says: `正在读取 ${source.name}……` },
    effects);
  },

  type(s, event) {
    const id = event.field;
    const field = s.fields[id];
    if (event.release) {
      setSource(s, id, typed(''));
      field.name = null;
      s.focus = { id, n: ++asked };
    } else if (event.pasted !== undefined) {
      // Kept as pasted, where the caret was: what the field held around it
      // stays. The worker makes its line breaks LF, as a field makes them.
      const whole = event.before + event.pasted + event.after;
      setSource(s, id, { kind: 'pasted', text: whole, length: whole.length, shown: startShown(whole), partial: true });
      field.name = null;
      if (!isBusy(s)) begin(s);
      const kept = event.before.length + event.after.length;
      add(s, `已粘贴 ${count(event.pasted.length)} 个字符；字段里只显示开头，转换用整个粘贴的文本。`
        + (kept > 0 ? ` 字段原有的 ${count(kept)} 个字符留在粘贴处的前后，也在其中。` : ''));
    } else if (field.source.partial) {
      // An undo (which browsers allow in a read-only field) puts the start back.
      field.put += 1;
      add(s, '这个字段只显示开头，不能在其中输入；要输入，请先点“清空后输入”。');
    } else {
      field.source = typed();
      field.name = null;
    }
    s.selection = null;
    s.mapped = null;
  },

  // Selecting, a note clicked, a file dragged over a field, a field
  // scrolled or resized (what is marked over it follows, as drawn).
  look(s, event) {
    if (event.type === 'drag') {
      s.dropping = event.field;
    } else if (event.type === 'note') {
      const at = noteRange(s, event.index);
      if (!at) return;
      s.select = { ...at, n: ++asked };
      s.focus = { id: at.field, n: asked };
      selectionTaken(s, at);
    } else if (event.type === 'select') {
      selectionTaken(s, event);
    }
  },

  ready(s, event, rule) {
    s.codePages = event.codePages;
    s.forms = event.forms;
    s.phase = rule.to;
    for (const page of [event.remembered.codePage, event.address.codePage]) {
      if (page !== null && offers(s, page)) s.choices.codePage = page;
    }
    for (const form of [event.remembered.form, event.address.form]) {
      if (form !== null && formNumber(s, form) >= 0) s.choices.form = form;
    }
  },

  unable(s, event, rule, effects) {
    if (s.job) effects.push(abortJob.bind(null, s.job));
    s.job = null;
    s.queue = [];
    s.unable = unableWords(event.error);
    s.phase = rule.to;
    s.said = [{ text: s.unable }];
  },

  progress(s, event) {
    if (s.job && s.job.id === event.id) s.job.progress = event.fraction;
  },

  end(s, event, rule, effects) {
    const job = s.job;
    if (!job || job.id !== event.id) return;
    if (event.error) {
      failed(s, rule, job, event.error, effects);
      return;
    }
    ENDED[job.kind](s, rule, job, event.result);
  },

  said(s, event) {
    add(s, event.text);
  },
};

// A job failed: said in the place of its words. A file that is no longer
// what was opened is let go of; any other fault ends the worker, which
// starts again.
function failed(s, rule, job, error, effects) {
  if (!(error instanceof ReadFailed)) effects.push(restartWorker);
  const field = job.field || job.from;
  const held = job.source || job.held;
  if (error instanceof ReadFailed && held && held.kind === 'opened' && sourceOf(s, field) === held) letGo(s, field);
  if (job.kind === 'open') notFrom(s, job.field);
  const copying = job.copy || job.kind === 'copy';
  const words = error instanceof ReadFailed
    ? error.words + (job.kind === 'check' || job.kind === 'copy' ? ` 没有${copying ? '复制' : '保存'}。` : '')
    : `${{ open: '读取', check: '读取', copy: '复制' }[job.kind] || '转换'}失败：${describeError(error)}`;
  ended(s, rule, words);
}

// What each kind of job made, taken.
const ENDED = {
  convert(s, rule, job, result) {
    if (result.declined) {
      ended(s, rule, '没有转换：这个文件很大，结果要直接写入文件，但没有选定保存的位置。');
      return;
    }
    let source;
    if ('text' in result) source = { kind: 'result', text: result.text, shown: result.text };
    else if (result.saved) source = { kind: 'saved', file: result.file, name: result.saved, size: result.size, shown: result.start, partial: true };
    else {
      // Its own Blob, made only when asked for.
      source = { kind: 'kept', size: result.size, characters: job.decode ? result.characters : result.size, shown: result.start, partial: true };
      Object.defineProperty(source, 'blob', { get: () => result.blob });
    }
    setSource(s, job.to, source);
    s.fields[job.to].name = job.base || null;
    const pair = {
      n: job.id, decode: job.decode, from: job.from, to: job.to, fromSource: job.held, toSource: source, page: job.page, form: job.form,
      formName: s.forms[job.form] ? s.forms[job.form].name : 'decimal',
      request: job.request, separators: job.choices.separators && !job.form,
    };
    s.pairs[job.decode ? 'decode' : 'encode'] = pair;
    const read = { decode: job.decode, separators: job.choices.separators, form: job.form, forms: s.forms };
    s.notes = { items: notesOf(result, job.page, read), pair, hint: formHintOf(result, read) };
    ended(s, rule, convertedWords(result, job.page, job.decode, pair.formName));
  },

  open(s, rule, job, { source, words }) {
    setSource(s, job.field, source);
    s.fields[job.field].name = null;
    ended(s, rule, words);
  },

  // Each field takes its file read again, unless something was typed or
  // opened there meanwhile; a file that can no longer be read is let go of.
  reread(s, rule, job, { items }) {
    const said = [];
    for (const item of items) {
      if (sourceOf(s, item.field) !== item.from) continue;
      if (item.source) {
        setSource(s, item.field, item.source);
        s.fields[item.field].name = null;
      } else {
        letGo(s, item.field);
      }
      said.push(item.words);
    }
    ended(s, rule, said.join(' '));
  },

  check(s, rule, job, { words }) {
    if (!job.copy) s.downloads.push({ blob: job.source.file, name: job.name });
    ended(s, rule, words);
  },

  copy(s, rule, job, { words }) {
    ended(s, rule, words);
  },

  write(s, rule, job, result) {
    s.downloads.push({ blob: result.blob, name: job.name });
    s.notes = { items: notesOf(result, job.page, {}), pair: null, field: job.field };
    ended(s, rule, result.noteCount > 0
      ? `已按代码页 ${job.page} 保存 ${job.name}；有 ${count(result.noteCount)} 处无法如实转换，见下。`
      : `已按代码页 ${job.page} 保存 ${job.name}（${describeSize(result.size)}）。`);
  },
};

// ---- What a field stands for, as each use takes it.

function baseName(name) {
  return name.replace(/\.byte-set\.txt$/i, '').replace(/\.[^.]*$/, '') || name;
}

function saveName(id, base) {
  if (id === 'byte-set') return base ? `${base}.byte-set.txt` : 'byte-set.txt';
  return base ? `${base}.txt` : 'text.txt';
}

// The start of a long paste as a field shows it: its line breaks LF, and a
// surrogate pair not cut.
function startShown(text) {
  const start = text.slice(0, 2 * FILE_START_SHOWN).replace(/\r\n?/g, '\n');
  let end = Math.min(start.length, FILE_START_SHOWN);
  const last = start.charCodeAt(end - 1);
  if (end < start.length && last >= 0xD800 && last < 0xDC00) --end;
  return start.slice(0, end);
}

// What the worker takes. A field's own line breaks are LF; the worker
// writes them as CR LF where `lineBreaks` and the choice say so.
function requestOf(s, id, lineBreaks) {
  const source = sourceOf(s, id);
  const crlf = lineBreaks && s.choices.lineBreak === 'crlf';
  switch (source.kind) {
    case 'opened': return { blob: source.file, encoding: source.encoding, digest: source.digest, name: source.name };
    case 'saved': return { blob: source.file, encoding: 'utf-8', name: source.name };
    case 'kept': return { blob: source.blob, encoding: 'utf-8' };
    case 'result': return { text: source.text };
    case 'pasted': return { text: source.text, crlf, pasted: true };
    default: return { text: document.getElementById(id).value, crlf };
  }
}

// A text as a field would hold it: a paste's line breaks made LF.
const asField = (text) => text.replace(/\r\n?/g, '\n');

// The whole of what a field stands for, as the bytes saved as UTF-8: a file
// as it was opened, a result as it is, a text with its line breaks as
// chosen (as saving in the code page writes them).
function blobOf(s, id) {
  const source = sourceOf(s, id);
  if (source.kind === 'opened' || source.kind === 'saved') return source.file;
  if (source.kind === 'kept') return source.blob;
  if (source.kind === 'result') return new Blob([source.text], { type: 'text/plain;charset=utf-8' });
  let text = source.kind === 'pasted' ? asField(source.text) : document.getElementById(id).value;
  if (s.choices.lineBreak === 'crlf') text = text.replace(/\n/g, '\r\n');
  return new Blob([text], { type: 'text/plain;charset=utf-8' });
}

// The whole text of a field that the page holds, as copying takes it (a
// field's own line breaks as it holds them): a string, or a promise of one.
function textAtHand(s, id) {
  const source = sourceOf(s, id);
  switch (source.kind) {
    case 'result': return source.text;
    case 'pasted': return asField(source.text);
    case 'kept': case 'saved': return blobOf(s, id).text();
    default: return document.getElementById(id).value;
  }
}
