// ---- draw(): the page as the state says; the only code that writes the
// page. Cheap enough to run after every event: what is costly (a field's
// text, the notes) is written only where it changed.

const $ = (id) => document.getElementById(id);
const drawn = {
  fields: {},       // id -> {source, put, under}
  notes: null,
  codePages: null,
  forms: null,
  mapped: null,
  select: 0,
  focus: 0,
  downloads: 0,
};

function draw() {
  const s = state;
  const root = document.documentElement;
  if (root.dataset.phase !== s.phase) root.dataset.phase = s.phase;
  if (s.codePages.length > 0 && s.phase !== 'starting' && root.dataset.ready !== 'true') root.dataset.ready = 'true';
  if ($('busy').hidden === isBusy(s)) $('busy').hidden = !isBusy(s);
  $('progress').value = s.job ? s.job.progress : 0;
  for (const id of ['encode', 'decode']) {
    if (isBusy(s) === $(id).hasAttribute('aria-disabled')) continue;
    if (isBusy(s)) $(id).setAttribute('aria-disabled', 'true');
    else $(id).removeAttribute('aria-disabled');
  }
  const status = s.said.map((sentence) => (sentence.job === undefined ? sentence.text : runningWords(s.job, s.refused)))
    .filter(Boolean).join(' ');
  if ($('status').textContent !== status) $('status').textContent = status;
  if (drawn.notes !== s.notes) {
    drawn.notes = s.notes;
    $('notes').replaceChildren(...s.notes.items.map(noteItem));
    drawFormHint(s.notes.hint);
    // The notes are counted from 1 after a hint.
    const first = s.notes.items.findIndex((note) => !note.hint);
    if (first > 0) $('notes').children[first].value = 1;
  }
  for (const id of FIELDS) drawField(s, id);
  drawChoices(s);
  drawSelection(s);
  if (s.focus && s.focus.n !== drawn.focus) {
    drawn.focus = s.focus.n;
    $(s.focus.id).focus();
  }
  for (; drawn.downloads < s.downloads.length; ++drawn.downloads) {
    const { blob, name } = s.downloads[drawn.downloads];
    download(blob, name);
  }
  // A file chosen is taken; the same one may be chosen again.
  if ($('open-file').value) $('open-file').value = '';
}

// The hint that the pieces look like another form, with its button.
function drawFormHint(hint) {
  $('form-hint').hidden = !hint;
  $('form-hint').replaceChildren();
  if (!hint) return;
  const again = document.createElement('button');
  again.type = 'button';
  again.id = 'read-as-form';
  again.dataset.form = hint.form;
  again.textContent = `按 ${hint.form} 形式再读一次`;
  $('form-hint').append(hint.text + ' ', again);
}

function noteItem(note, index) {
  const item = document.createElement('li');
  if (note.hint) {
    item.className = 'hint';
    const again = document.createElement('button');
    again.type = 'button';
    again.id = 'read-with-separators';
    again.textContent = '把空白、换行、，和 ; 也当作分隔再读一次';
    item.append(note.text + ' ', again);
  } else if (selectable(note)) {
    // A note names a piece or a character: a click selects it.
    const select = document.createElement('button');
    select.type = 'button';
    select.className = 'note';
    select.dataset.index = String(index);
    select.textContent = note.text;
    item.append(select);
  } else {
    item.textContent = note.text;
  }
  return item;
}

// A field: its text where the page puts one, read only where it shows only
// the start of something or a job writes it, and said so under it.
function drawField(s, id) {
  const field = s.fields[id];
  const was = drawn.fields[id] || {};
  const written = writes(s, id) ? s.job : null;
  const under = written || (field.source.partial ? field.source : null);
  if (was.source !== field.source || was.put !== field.put) {
    if (field.source.shown !== undefined) $(id).value = field.source.shown;
  }
  if ($(id).readOnly !== Boolean(under)) $(id).readOnly = Boolean(under);
  if ($(id).classList.contains('dropping') !== (s.dropping === id)) $(id).classList.toggle('dropping');
  if (was.under !== under) {
    const note = $(id + '-partial');
    note.hidden = !under;
    note.replaceChildren();
    if (written) {
      note.append(writtenWords(written));
    } else if (under) {
      const release = document.createElement('button');
      release.type = 'button';
      release.className = 'release';
      release.textContent = '清空后输入';
      note.append(partialWords(id, field.source) + ' ', release);
    }
  }
  drawn.fields[id] = { source: field.source, put: field.put, under };
}

function drawChoices(s) {
  if (drawn.codePages !== s.codePages) {
    drawn.codePages = s.codePages;
    $('code-page').replaceChildren(...s.codePages.map(({ number, name }) => {
      const option = document.createElement('option');
      option.value = String(number);
      option.textContent = `${number} ${name}`;
      return option;
    }));
  }
  if (drawn.forms !== s.forms) {
    drawn.forms = s.forms;
    drawForms(s.forms);
  }
  const offered = { codePage: s.codePages, form: s.forms };
  for (const [name, { control }] of Object.entries(CHOICES)) {
    const element = $(control);
    const value = s.choices[name];
    if (element.type === 'checkbox') {
      if (element.checked !== value) element.checked = value;
    } else if (element.value !== value && (!offered[name] || offered[name].length > 0)) {
      element.value = value;
    }
  }
}

// The forms the module offers: the chooser, and in the help what each
// writes and reads, in the core's own words.
function drawForms(forms) {
  $('form').replaceChildren(...forms.map(({ name, example }) => {
    const option = document.createElement('option');
    option.value = name;
    option.textContent = `${name}（${example}）`;
    return option;
  }));
  $('form-help').replaceChildren(...forms.flatMap(({ name, example, writes, reads }) => {
    const term = document.createElement('dt');
    term.textContent = `${name}（${example}）`;
    const said = document.createElement('dd');
    said.textContent = `写作：${writes}。还读：${reads}。`;
    return [term, said];
  }));
}

// The selection the user made, mapped into the other fields, and the line
// that says which characters gave which bytes.
function drawSelection(s) {
  if (s.select && s.select.n !== drawn.select) {
    drawn.select = s.select.n;
    $(s.select.field).setSelectionRange(s.select.start, s.select.end);
  }
  const changed = drawn.mapped !== s.mapped;
  drawn.mapped = s.mapped;
  const ranges = s.mapped ? s.mapped.ranges : [];
  for (const id of FIELDS) {
    const range = ranges.find((each) => each.field === id && document.activeElement !== $(id));
    if (changed && range) $(id).setSelectionRange(range.start, range.end);
    drawMark(id, range, changed);
  }
  if (!changed) return;
  const line = s.mapped ? s.mapped.line : [];
  $('selection').hidden = line.length === 0;
  $('selection').textContent = line.join('  ');
}

// Longer texts are not laid out twice.
const MARKED_AT_MOST = 1 << 16;

// A field's mark: `range` of its text drawn over the text itself, the
// field's client area exactly, scrolled as the field is; the field
// scrolled to show it when it is new.
function drawMark(id, range, changed) {
  const mark = $(id + '-mark');
  const field = $(id);
  const shown = Boolean(range) && field.value.length <= MARKED_AT_MOST;
  if (mark.hidden !== !shown) mark.hidden = !shown;
  if (!shown) return;
  Object.assign(mark.style, {
    left: `${field.offsetLeft + field.clientLeft}px`, top: `${field.offsetTop + field.clientTop}px`,
    width: `${field.clientWidth}px`, height: `${field.clientHeight}px`,
  });
  if (changed) {
    const { value } = field;
    const marked = document.createElement('mark');
    marked.textContent = value.slice(range.start, range.end);
    // A field shows a line after a final line break; so does its mark.
    mark.replaceChildren(value.slice(0, range.start), marked, `${value.slice(range.end)}\u200B`);
    const top = marked.offsetTop - mark.clientTop;
    if (top < field.scrollTop || top + marked.offsetHeight > field.scrollTop + field.clientHeight) {
      field.scrollTop = Math.max(0, top - field.clientHeight / 3);
    }
  }
  mark.scrollTop = field.scrollTop;
}
