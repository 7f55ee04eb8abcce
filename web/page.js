// The page: the window's three fields and two buttons, a code page to
// choose, files in and out. Every conversion runs in the worker (worker.js)
// through the module; this script only shows and asks.
//
// It is one state (page_state.js), changed only by update(), which takes
// every event as the table of phases and events says (page_table.js;
// docs/page.md shows it); draw() (page_draw.js) shows the state, and is
// the only code that writes the page. Jobs (page_jobs.js) run outside and
// report back as events. Here: the page's events, each handed to
// dispatch(), and the start.

function dispatch(event) {
  const effects = update(state, event);
  draw();
  for (const effect of effects) effect();
}

// The choices the browser remembers, each under its key, and the words of
// the address that ask for each (#cp=932&form=hex).
const REMEMBERED = { codePage: 'plimsett.codePage', form: 'plimsett.form' };
const ADDRESSED = { codePage: 'cp', form: 'form' };

function remember(name, value) {
  try { localStorage.setItem(REMEMBERED[name], value); } catch { /* not kept: nothing lost */ }
}

function remembered() {
  const read = (key) => { try { return localStorage.getItem(key); } catch { return null; } };
  return { codePage: read(REMEMBERED.codePage), form: read(REMEMBERED.form) };
}

function address() {
  const asked = (word) => {
    const found = new RegExp(`(?:^#|&)${word}=([\\w.-]+)`).exec(location.hash);
    return found ? decodeURIComponent(found[1]) : null;
  };
  return { codePage: asked(ADDRESSED.codePage), form: asked(ADDRESSED.form) };
}

// The address says the choice, beside what else it says; no new entry in
// the history, and no hashchange.
function keepInAddress(name, value) {
  const word = ADDRESSED[name];
  const others = location.hash.replace(/^#/, '').split('&').filter((part) => part && !part.startsWith(`${word}=`));
  try {
    history.replaceState(history.state, '', `#${[...others, `${word}=${encodeURIComponent(value)}`].join('&')}`);
  } catch { /* a page the browser lets keep no address: nothing lost */ }
}

// ---- The window's buttons, the notes, the field's own buttons, Esc.

$('encode').addEventListener('click', () => dispatch({ type: 'convert', decode: false }));
$('decode').addEventListener('click', () => dispatch({ type: 'convert', decode: true }));
$('form-hint').addEventListener('click', (event) => {
  const button = event.target.closest('button');
  if (button) dispatch({ type: 'readAs', form: button.dataset.form, decode: true });
});
$('notes').addEventListener('click', (event) => {
  const button = event.target.closest('button');
  if (!button) return;
  if (button.id === 'read-with-separators') {
    // The same input read again, blanks, line breaks, ， and ; separating.
    dispatch({ type: 'choose', name: 'separators', value: true });
    dispatch({ type: 'convert', decode: true });
  } else if (button.dataset.index) {
    dispatch({ type: 'note', index: Number(button.dataset.index) });
  }
});
for (const id of FIELDS) {
  $(id + '-partial').addEventListener('click', (event) => {
    if (event.target.closest('.release')) dispatch({ type: 'type', field: id, release: true });
  });
}
$('cancel').addEventListener('click', () => dispatch({ type: 'cancel' }));
document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape' && (state.job || state.queue.length > 0)) {
    event.preventDefault();
    dispatch({ type: 'cancel' });
  }
});
// Enter submits nothing: the fields are in a form only for their order.
$('window').addEventListener('submit', (event) => event.preventDefault());

// ---- The choices.

for (const [name, { control }] of Object.entries(CHOICES)) {
  $(control).addEventListener('change', (event) => {
    const value = event.target.type === 'checkbox' ? event.target.checked : event.target.value;
    dispatch({ type: 'choose', name, value });
  });
}
window.addEventListener('hashchange', () => {
  const asked = address();
  if (asked.codePage !== null && offers(state, asked.codePage)) {
    dispatch({ type: 'choose', name: 'codePage', value: asked.codePage, address: true });
  }
  if (asked.form !== null && formNumber(state, asked.form) >= 0 && asked.form !== state.choices.form) {
    dispatch({ type: 'choose', name: 'form', value: asked.form, address: true });
  }
});

// ---- Files.

let openInto = null;  // the field whose button opened the browser's chooser
$('open-text').addEventListener('click', () => { openInto = 'text'; $('open-file').click(); });
$('open-byte-set').addEventListener('click', () => { openInto = 'byte-set'; $('open-file').click(); });
$('open-file').addEventListener('change', (event) => {
  const files = Array.from(event.target.files);
  if (files.length > 0 && openInto) dispatch({ type: 'open', field: openInto, files });
});
for (const id of ['text', 'byte-set']) {
  $(id).addEventListener('dragover', (event) => {
    if (!event.dataTransfer.types.includes('Files')) return;
    event.preventDefault();
    if (state.dropping !== id) dispatch({ type: 'drag', field: id });
  });
  $(id).addEventListener('dragleave', () => dispatch({ type: 'drag', field: null }));
  $(id).addEventListener('drop', (event) => {
    const files = Array.from(event.dataTransfer.files);
    dispatch({ type: 'drag', field: null });
    if (files.length === 0) return;
    event.preventDefault();
    dispatch({ type: 'open', field: id, files });
  });
}

// ---- Saving and copying.

$('save-byte-set').addEventListener('click', () => dispatch({ type: 'save', field: 'byte-set' }));
$('save-decoded-text').addEventListener('click', () => dispatch({ type: 'save', field: 'decoded-text' }));
$('copy-byte-set').addEventListener('click', () => dispatch({ type: 'copy', field: 'byte-set' }));
$('copy-decoded-text').addEventListener('click', () => dispatch({ type: 'copy', field: 'decoded-text' }));

// ---- Typing, pasting and selecting.

// A field lays a long text out again and again, for seconds each time: a
// paste this long (in UTF-8) is kept as the field's source instead, as an
// opened file is: the field shows its start, read only, and saving,
// copying and converting take the whole.
const PASTE_KEPT = 1 << 20;

function utf8Size(text) {
  let size = text.length;
  for (let i = 0; i < text.length; ++i) {
    const unit = text.charCodeAt(i);
    // Two units of a surrogate pair: two bytes each.
    if (unit >= 0x80) size += unit >= 0x800 && (unit < 0xD800 || unit > 0xDFFF) ? 2 : 1;
  }
  return size;
}

for (const id of FIELDS) {
  const field = $(id);
  // A field that shows only the start of something, or that a job
  // writes, takes nothing typed.
  field.addEventListener('beforeinput', (event) => {
    if (field.readOnly) event.preventDefault();
  });
  field.addEventListener('input', () => dispatch({ type: 'type', field: id }));
  field.addEventListener('paste', (event) => {
    if (!event.clipboardData || field.readOnly) return;
    const pasted = event.clipboardData.getData('text/plain');
    // Each unit is one to three bytes.
    if (pasted.length * 3 < PASTE_KEPT || (pasted.length < PASTE_KEPT && utf8Size(pasted) < PASTE_KEPT)) return;
    event.preventDefault();
    dispatch({ type: 'type', field: id, pasted,
      before: field.value.slice(0, field.selectionStart), after: field.value.slice(field.selectionEnd) });
  });
  // The selection, where the user moves it: by mouse or by keyboard.
  const selected = () => {
    if (document.activeElement !== field) return;
    const { selection } = state;
    if (selection && selection.field === id && selection.start === field.selectionStart && selection.end === field.selectionEnd) return;
    dispatch({ type: 'select', field: id, start: field.selectionStart, end: field.selectionEnd });
  };
  for (const type of ['select', 'selectionchange', 'keyup', 'mouseup', 'focus']) field.addEventListener(type, selected);
  // What is marked over the field follows it.
  field.addEventListener('scroll', () => dispatch({ type: 'scroll', field: id }));
  new ResizeObserver(() => dispatch({ type: 'scroll', field: id })).observe(field);
}
document.addEventListener('selectionchange', () => {
  const id = document.activeElement && document.activeElement.id;
  if (FIELDS.includes(id)) $(id).dispatchEvent(new Event('selectionchange'));
});

// ---- Start.

draw();
if (typeof WebAssembly !== 'object') {
  dispatch({ type: 'unable', error: { name: 'NoWebAssembly' } });
} else {
  compiled = WebAssembly.compile(moduleBytes);
  compiled.then(startOwn, (error) => dispatch({ type: 'unable', error }));
  startWorker();
  ready.then(({ codePages, forms }) => dispatch({ type: 'ready', codePages, forms, remembered: remembered(), address: address() }),
    (error) => dispatch({ type: 'unable', error }));
}
