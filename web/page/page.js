// The page: files in, one request at a time to the module's worker, each
// file's outcome in the tool's words, downloads under names that differ,
// the picture (painted by a worker of its own) and the records.
'use strict';

(() => {
  // Files larger than this are refused: the page holds a file, its output
  // and the module's copy of it at once.
  const MAX_BYTES = 256 * 1024 * 1024;
  // The listing shown of one file; `scodl dump` gives the rest.
  const LISTING_BYTES = 4 * 1024 * 1024;
  const KIND_BYTES = 64 * 1024;
  // A listing line's height in pixels, as page.css sets it.
  const LINE_PX = 18;
  // The files whose records and picture stay at hand; others are read again.
  const KEPT = 4;
  const SETTINGS = 'scodl-filter-settings';

  const $ = (id) => document.getElementById(id);
  const list = $('list');
  const jobs = [];
  let nextId = 1;
  let selected = null;

  function element(tag, props, ...children) {
    const e = document.createElement(tag);
    Object.assign(e, props || {});
    for (const c of children) e.append(c);
    return e;
  }

  // Sizes to the nearest tenth of their unit.
  function size(n) {
    n = Math.round(n);
    if (n < 1024) return `${n} ${n === 1 ? 'byte' : 'bytes'}`;
    const units = ['KiB', 'MiB', 'GiB'];
    let v = n / 1024;
    let u = 0;
    while (Math.round(v * 10) / 10 >= 1024 && u < units.length - 1) {
      v /= 1024;
      u++;
    }
    return `${v.toFixed(1)} ${units[u]}`;
  }

  function timeLeft(ms) {
    const s = Math.max(1, Math.ceil(ms / 1000));
    return s < 60 ? `about ${s} s left` : `about ${Math.ceil(s / 60)} min left`;
  }

  // What a browser's refusal to read a file means to the person who chose it.
  function unreadable(name, error) {
    switch (error) {
      case 'NotReadableError':
        return `could not read ${name}: it changed or was moved after it was chosen; choose it again`;
      case 'NotFoundError':
        return `could not read ${name}: it was moved or deleted after it was chosen; choose it again`;
      case 'NotAllowedError':
      case 'SecurityError':
        return `could not read ${name}: the browser does not let this page read it; choose it again`;
      case 'RangeError':
      case 'QuotaExceededError':
        return `could not read ${name}: the browser has not enough memory for it; close other tabs and choose it again`;
      default:
        return `could not read ${name}; choose it again`;
    }
  }

  // --- Settings, kept by this browser for the next visit.
  function loadSettings() {
    try {
      const s = JSON.parse(localStorage.getItem(SETTINGS) || '{}');
      if (typeof s.verbose === 'boolean') $('verbose').checked = s.verbose;
      for (const [id, value] of [['size', s.size], ['background', s.background]]) {
        if (Array.from($(id).options).some((o) => o.value === value)) $(id).value = value;
      }
    } catch {
      // No storage here (or a damaged entry): the defaults stand.
    }
  }
  function saveSettings() {
    try {
      localStorage.setItem(SETTINGS, JSON.stringify({
        verbose: $('verbose').checked, size: $('size').value, background: $('background').value,
      }));
    } catch {
      // Not kept: the page works the same.
    }
  }
  loadSettings();

  // --- The workers. In the page of one file their scripts come with it.
  const inline = self.SCODL_WORKER_SOURCES || null;
  const urls = new Map();
  function workerUrl(name) {
    if (!inline) return name;
    if (!urls.has(name)) urls.set(name, URL.createObjectURL(new Blob([inline[name]], { type: 'text/javascript' })));
    return urls.get(name);
  }

  // The stop flag is shared with the worker where the page is cross-origin
  // isolated (make web-serve sends the headers); elsewhere Stop ends the
  // worker instead, and the filter never hears of it.
  const stopFlag = self.crossOriginIsolated ? new Int32Array(new SharedArrayBuffer(4)) : null;
  let worker = null;
  const waiting = new Map(); // id -> function for the worker's messages
  let loaded;
  const ready = new Promise((resolve) => { loaded = resolve; });

  function startWorker() {
    worker = new Worker(workerUrl('worker.js'));
    if (stopFlag) worker.postMessage({ type: 'stop-flag', buffer: stopFlag.buffer });
    worker.onmessage = (e) => {
      if (e.data.type === 'ready') {
        loaded();
        return;
      }
      const f = waiting.get(e.data.id);
      if (f) f(e.data);
    };
    // A worker that dies (out of memory, most often) fails what it had.
    worker.onerror = (e) => {
      e.preventDefault();
      restartWorker({ type: 'failed', reason: 'the page ran out of memory for it' });
    };
  }
  function restartWorker(answer) {
    worker.terminate();
    const pending = Array.from(waiting);
    waiting.clear();
    startWorker();
    for (const [id, f] of pending) f({ ...answer, id });
  }
  startWorker();

  // Sends one request and resolves with its final answer; progress messages
  // go to onProgress on the way.
  function ask(msg, onProgress) {
    return new Promise((resolve) => {
      waiting.set(msg.id, (reply) => {
        if (reply.type === 'progress') {
          if (onProgress) onProgress(reply.percent);
          return;
        }
        waiting.delete(msg.id);
        resolve(reply);
      });
      worker.postMessage(msg);
    });
  }

  const painter = new Worker(workerUrl('paint_worker.js'));
  const fileAsks = new Map();
  let nextAsk = 1;
  painter.onmessage = (e) => {
    const m = e.data;
    if (m.type === 'painted') painted(m);
    else if (m.type === 'missing') missing(m);
    else if (m.type === 'failed') {
      $('picture-note').textContent = `The picture could not be painted: ${m.reason}`;
      for (const f of paintWaiters.splice(0)) f();
    }
    else if (m.type === 'file' && fileAsks.has(m.ask)) {
      fileAsks.get(m.ask)(m.blob);
      fileAsks.delete(m.ask);
    }
  };
  // A painting worker that dies (out of memory) leaves the last picture.
  painter.onerror = (e) => {
    e.preventDefault();
    $('picture-note').textContent = 'The picture could not be painted: the page ran out of memory for it';
    for (const f of paintWaiters.splice(0)) f();
    for (const f of fileAsks.values()) f(null);
    fileAsks.clear();
  };
  function askPainter(msg) {
    return new Promise((resolve) => {
      const ask = nextAsk++;
      fileAsks.set(ask, resolve);
      painter.postMessage({ ...msg, ask });
    });
  }

  // --- Names. A file keeps the folders it was chosen or dropped with; its
  // output takes the first of NAME.scodl, NAME (2).scodl, ... that no other
  // output in the list has, letters' case aside (many file systems ignore
  // it): once with the folders, for the zip, and once in one name, for a
  // download of its own.
  function scodlPath(path) {
    return path.replace(/\.[^./\\]*$/, '') + '.scodl';
  }
  function unique(name, taken) {
    if (!taken.has(name.toLowerCase())) return name;
    const dot = name.lastIndexOf('.');
    const cut = dot > name.lastIndexOf('/') + 1 ? dot : name.length;
    for (let k = 2; ; k++) {
      const candidate = `${name.slice(0, cut)} (${k})${name.slice(cut)}`;
      if (!taken.has(candidate.toLowerCase())) return candidate;
    }
  }
  function nameOutput(job) {
    const others = jobs.filter((j) => j !== job && j.zipName);
    job.zipName = unique(scodlPath(job.path), new Set(others.map((j) => j.zipName.toLowerCase())));
    job.saveName = unique(job.zipName.replace(/\//g, '_'), new Set(others.map((j) => j.saveName.toLowerCase())));
  }

  // --- Jobs: one for each file, in the list in the order given.
  function button(text, label, onclick, plain = true) {
    const b = element('button', { type: 'button', textContent: text, className: plain ? 'plain' : '' });
    // The accessible name begins with the visible words.
    b.setAttribute('aria-label', label);
    b.onclick = onclick;
    return b;
  }

  function addJob(file, path) {
    const id = nextId++;
    const given = (path || file.webkitRelativePath || file.name).replace(/^\/+/, '');
    const job = { id, file, name: file.name, path: given, state: 'waiting', output: null, info: null, percents: [] };
    const li = element('li', { className: 'job' });
    li.dataset.name = given;
    job.li = li;
    job.meta = element('p', { className: 'job-meta', textContent: `${size(file.size)}, waiting` });
    job.progress = element('progress', { max: 100, value: 0, hidden: true });
    job.progress.setAttribute('aria-label', `Progress of ${given}`);
    job.progressText = element('p', { className: 'job-progress', hidden: true });
    job.lines = element('pre', { className: 'lines' });
    job.lines.setAttribute('role', 'status');
    job.stop = button('Stop', `Stop converting ${given}`, () => stop(job));
    job.again = button('Convert again', `Convert again: ${given}`, () => again(job));
    job.remove = button('Remove', `Remove ${given}`, () => remove(job));
    job.show = button('Show picture and records', `Show picture and records of ${given}`, () => select(job));
    job.download = element('a', { className: 'download' });
    job.actions = element('div', { className: 'actions' }, job.stop, job.again, job.download, job.show, job.remove);
    li.append(element('div', { className: 'job-name', textContent: given }), job.meta, job.progress, job.progressText,
      job.lines, job.actions);
    list.append(li);
    jobs.push(job);
    setState(job, 'waiting');
    return job;
  }

  // The controls each state offers.
  function setState(job, state) {
    job.state = state;
    job.li.dataset.state = state;
    job.stop.hidden = !(state === 'waiting' || state === 'reading' || state === 'converting');
    job.again.hidden = !(state === 'failed' || state === 'stopped');
    job.remove.hidden = state === 'reading' || state === 'converting';
    job.show.hidden = !(state === 'converted' || state === 'shown');
    job.download.hidden = state !== 'converted';
    const words = { waiting: 'waiting', reading: 'reading', converting: 'converting', converted: 'converted',
      shown: 'a SCODL file', failed: 'not converted', stopped: 'stopped' };
    job.meta.textContent = `${size(job.file.size)}, ${words[state]}`;
    $('empty').hidden = jobs.length > 0;
    updateButtons();
  }

  function finish(job, state, text) {
    job.lines.textContent = text;
    job.lines.classList.toggle('failed', state === 'failed' || state === 'stopped');
    if (state !== 'converted') {
      job.progress.hidden = true;
      job.progressText.hidden = true;
    }
    setState(job, state);
  }

  function progress(job, percent) {
    job.percents.push(percent);
    job.progress.value = percent;
    const elapsed = performance.now() - job.convertStarted;
    const total = job.file.size;
    let text = `${percent} % · ${size(total * percent / 100)} of ${size(total)}`;
    if (percent > 0 && percent < 100 && elapsed > 500) text += ` · ${timeLeft(elapsed * (100 - percent) / percent)}`;
    job.progressText.textContent = text;
    batch.current = total * percent / 100;
    updateQueue();
  }

  function stop(job) {
    job.stopAsked = true;
    if (job.state === 'waiting') {
      const k = pending.indexOf(job);
      if (k >= 0) pending.splice(k, 1);
      batch.total -= job.file.size;
      finish(job, 'stopped', `${job.path}: not converted: stopped before it began`);
      updateQueue();
      return;
    }
    if (job.state !== 'converting') return; // a file being read stops once read
    if (stopFlag) {
      Atomics.store(stopFlag, 0, 1);
      return;
    }
    // No shared memory: the worker is ended, and a new one takes the rest.
    restartWorker({ type: 'converted', status: 2, lines: `${job.path}: not converted: stopped before the end of the metafile\n`, output: null });
  }

  function again(job) {
    if (job.state !== 'failed' && job.state !== 'stopped') return;
    job.lines.textContent = '';
    job.lines.classList.remove('failed');
    job.stopAsked = false;
    setState(job, 'waiting');
    enqueue(job);
  }

  function forget(job) {
    if (job.download.href) URL.revokeObjectURL(job.download.href);
    painter.postMessage({ type: 'forget', id: job.id });
    if (selected === job) {
      selected = null;
      picture.id = null;
      $('viewer').hidden = true;
      $('records').hidden = true;
    }
  }

  function remove(job) {
    if (job.state === 'reading' || job.state === 'converting') return;
    if (job.state === 'waiting') stop(job);
    forget(job);
    jobs.splice(jobs.indexOf(job), 1);
    job.li.remove();
    $('empty').hidden = jobs.length > 0;
    updateButtons();
  }

  async function run(job) {
    const file = job.file;
    setState(job, 'reading');
    if (file.size > MAX_BYTES) {
      // In bytes where the two would read the same to a tenth.
      const [is, most] = size(file.size) === size(MAX_BYTES)
        ? [`${file.size.toLocaleString('en')} bytes`, `${MAX_BYTES.toLocaleString('en')} bytes`]
        : [size(file.size), size(MAX_BYTES)];
      finish(job, 'failed', `${job.path}: not converted: the file is ${is}, more than the ${most} this page can hold`);
      return;
    }
    const kind = await ask({ type: 'kind', id: job.id, file, name: job.path, bytes: KIND_BYTES });
    if (kind.type === 'unreadable') {
      finish(job, 'failed', unreadable(job.path, kind.error));
      return;
    }
    if (kind.type === 'failed') {
      finish(job, 'failed', `${job.path}: not converted: ${kind.reason}`);
      return;
    }
    if (kind.kind === 2) {
      finish(job, 'failed', kind.neither);
      return;
    }
    if (job.stopAsked) {
      finish(job, 'stopped', `${job.path}: not converted: stopped before it began`);
      return;
    }
    if (kind.kind === 1) {
      job.scodl = file;
      if (await inspect(job)) {
        finish(job, 'shown', `${job.path}: a SCODL file, shown below`);
        select(job);
      } else {
        setState(job, 'failed');
      }
      return;
    }
    setState(job, 'converting');
    job.progress.hidden = false;
    job.progress.value = 0;
    job.progressText.hidden = false;
    job.progressText.textContent = `0 % · 0 bytes of ${size(file.size)}`;
    job.lines.textContent = `${job.path}: converting`;
    if (stopFlag) Atomics.store(stopFlag, 0, 0);
    job.percents = [];
    job.convertStarted = performance.now();
    const reply = await ask({ type: 'convert', id: job.id, file, name: job.path, verbose: $('verbose').checked },
      (percent) => progress(job, percent));
    job.li.dataset.percents = job.percents.join(' ');
    if (reply.type === 'unreadable') {
      finish(job, 'failed', unreadable(job.path, reply.error));
      return;
    }
    if (reply.type === 'failed') {
      finish(job, 'failed', `${job.path}: not converted: ${reply.reason}`);
      return;
    }
    job.ms = reply.ms;
    job.li.dataset.ms = String(reply.ms);
    const lines = reply.lines.replace(/\n$/, '');
    if (reply.status !== 0) {
      finish(job, reply.status === 2 ? 'stopped' : 'failed', lines);
      return;
    }
    job.output = reply.output;
    job.doneAt = new Date();
    nameOutput(job);
    job.download.href = URL.createObjectURL(job.output);
    job.download.download = job.saveName;
    job.download.textContent = `Download ${job.saveName}`;
    finish(job, 'converted', (lines ? lines + '\n' : '') + `${job.path}: converted to ${job.saveName} (${job.output.size} bytes)`);
    if (await inspect(job)) select(job);
  }

  // --- The queue: one file after another, in the order they were given,
  // with the progress of the whole of it.
  const pending = [];
  let running = null;
  let idleWaiters = [];
  const batch = { total: 0, done: 0, current: 0, count: 0, finished: 0, started: 0 };

  function enqueue(job) {
    if (!running && pending.length === 0) Object.assign(batch, { total: 0, done: 0, current: 0, count: 0, finished: 0, started: performance.now() });
    pending.push(job);
    batch.total += job.file.size;
    batch.count++;
    updateQueue();
    pump();
  }

  async function pump() {
    if (running) return;
    const job = pending.shift();
    if (!job) {
      updateQueue();
      for (const f of idleWaiters) f();
      idleWaiters = [];
      return;
    }
    running = job;
    batch.current = 0;
    updateQueue();
    try {
      await run(job);
    } catch (err) {
      finish(job, 'failed', `${job.path}: not converted: ${err && err.message || err}`);
    }
    batch.done += job.file.size;
    batch.current = 0;
    batch.finished++;
    running = null;
    pump();
  }

  function queueIdle() {
    return !running && pending.length === 0 ? Promise.resolve() : new Promise((resolve) => idleWaiters.push(resolve));
  }

  function updateQueue() {
    const busy = running !== null || pending.length > 0;
    $('queue').hidden = !busy || batch.count < 2;
    if ($('queue').hidden) return;
    const done = batch.done + batch.current;
    const share = batch.total > 0 ? done / batch.total : 0;
    const elapsed = performance.now() - batch.started;
    let text = `File ${Math.min(batch.finished + 1, batch.count)} of ${batch.count}: ${Math.floor(share * 100)} % · ${size(done)} of ${size(batch.total)}`;
    if (share > 0 && share < 1 && elapsed > 500) text += ` · ${timeLeft(elapsed * (1 - share) / share)}`;
    $('queue-text').textContent = text;
    $('queue-bar').value = share;
  }

  function take(items) {
    for (const { file, path } of items) enqueue(addJob(file, path));
  }

  // --- Reading a SCODL file: the check, the listing and the drawing list,
  // kept for the last few files shown.
  const inspected = [];
  async function inspect(job) {
    const pictureSize = Number($('size').value);
    // The output is read as what it is, whatever its input was called.
    const name = job.output ? job.saveName : job.path;
    const reply = await ask({ type: 'inspect', id: job.id, file: job.output || job.scodl, name, size: pictureSize, listingLimit: LISTING_BYTES });
    if (reply.type === 'unreadable') {
      job.lines.textContent += `\n${unreadable(name, reply.error)}`;
      return false;
    }
    if (reply.type === 'failed' || reply.kind !== 1) {
      job.lines.textContent += `\n${name}: cannot show: ${reply.reason || reply.neither}`;
      return false;
    }
    const pic = reply.picture;
    job.info = { check: reply.check, listing: reply.listing, listed: reply.listing.length, cut: reply.cut, size: pic.size,
      simplified: pic.simplified, work: pic.work, listMs: pic.listMs };
    painter.postMessage({ type: 'list', id: job.id, list: { size: pic.size, ops: pic.ops, bytes: pic.bytes } }, [pic.ops.buffer, pic.bytes.buffer]);
    const k = inspected.indexOf(job);
    if (k >= 0) inspected.splice(k, 1);
    inspected.push(job);
    // The others keep their check and figures; their listing is read again.
    while (inspected.length > KEPT) inspected.shift().info.listing = null;
    return true;
  }

  // The newest selection wins: one that had to read its file first gives
  // way to any made meanwhile.
  let selecting = 0;
  let selectDone = Promise.resolve();
  function select(job) {
    selectDone = selectNow(job, ++selecting);
    return selectDone;
  }
  async function selectNow(job, mine) {
    if (!job.info || job.info.listing === null) {
      $('picture-note').textContent = `Reading ${job.path}…`;
      if (!await inspect(job)) return;
    }
    if (mine !== selecting || !jobs.includes(job)) return;
    if (selected) selected.li.classList.remove('selected');
    selected = job;
    job.li.classList.add('selected');
    $('viewer').hidden = false;
    $('records').hidden = false;
    const info = job.info;
    const canvas = $('picture');
    canvas.width = canvas.height = info.size;
    if (picture.shown) picture.shown.bitmap.close();
    Object.assign(picture, { id: job.id, shown: null, view: { zoom: 1, panX: 0, panY: 0 } });
    drawNow();
    requestPaint();
    const [fault, summary] = info.check.split('\n');
    $('findings').replaceChildren(element('li', { textContent: fault || `${job.path}: well formed` }),
      element('li', { textContent: summary }));
    $('picture-note').textContent = info.simplified
      ? `${job.path}: simplified to stay within the preview's limits: ${info.simplified}`
      : `${job.path}: drawn in full`;
    $('viewer-title').textContent = `Picture of ${job.path}`;
    $('records-title').textContent = `Records of ${job.path}`;
    setListing(info.listing, info.cut);
  }

  // --- The picture: the last one painted moves at once with the view, and
  // the painting worker paints the new view behind it.
  const picture = { id: null, view: { zoom: 1, panX: 0, panY: 0 }, gen: 0, shown: null, paintedGen: 0, scheduled: false };
  let paintWaiters = [];

  function drawNow() {
    const canvas = $('picture');
    const ctx = canvas.getContext('2d');
    const background = $('background').value;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    if (background !== 'transparent') {
      ctx.fillStyle = background;
      ctx.fillRect(0, 0, canvas.width, canvas.height);
    }
    const s = picture.shown;
    if (!s) return;
    const v = picture.view;
    const k = v.zoom / s.view.zoom;
    ctx.imageSmoothingEnabled = s.coarse || k < 1;
    ctx.drawImage(s.bitmap, v.panX - k * s.view.panX, v.panY - k * s.view.panY, canvas.width * k, canvas.height * k);
  }

  // Asks for the current view, once for all the moves of one task.
  function requestPaint() {
    if (picture.scheduled) return;
    picture.scheduled = true;
    setTimeout(() => {
      picture.scheduled = false;
      if (picture.id === null) return;
      picture.gen++;
      // A coarse picture first only where there is none to move meanwhile.
      painter.postMessage({ type: 'paint', id: picture.id, gen: picture.gen, coarse: picture.shown === null,
        view: { ...picture.view, background: $('background').value } });
    }, 0);
  }

  // A picture of an older view than the one shown is dropped, and so is a
  // coarse one where a whole one is shown: moved, that is the better one.
  function painted(m) {
    const s = picture.shown;
    if (m.id !== picture.id || (s && (m.gen < s.gen || (m.coarse && !s.coarse)))) {
      m.bitmap.close();
      return;
    }
    if (s) s.bitmap.close();
    picture.shown = { bitmap: m.bitmap, view: m.view, gen: m.gen, coarse: m.coarse };
    drawNow();
    if (m.coarse || m.gen !== picture.gen) return;
    picture.paintedGen = m.gen;
    if (selected) selected.li.dataset.paintMs = String(m.ms);
    for (const f of paintWaiters) f();
    paintWaiters = [];
  }

  // The painter no longer holds the list: it is read again.
  function missing(m) {
    const job = jobs.find((j) => j.id === m.id);
    if (!job || job !== selected) return;
    job.info.listing = null;
    select(job);
  }

  function whenPainted() {
    if (picture.id === null || (picture.paintedGen === picture.gen && !picture.scheduled)) return Promise.resolve();
    return new Promise((resolve) => paintWaiters.push(resolve));
  }

  function moved() {
    drawNow();
    requestPaint();
  }

  function zoomBy(f, cx, cy) {
    const canvas = $('picture');
    const v = picture.view;
    const x = cx === undefined ? canvas.width / 2 : cx;
    const y = cy === undefined ? canvas.height / 2 : cy;
    const z = Math.min(256, Math.max(1, v.zoom * f));
    const k = z / v.zoom;
    v.panX = x - (x - v.panX) * k;
    v.panY = y - (y - v.panY) * k;
    v.zoom = z;
    if (z === 1) v.panX = v.panY = 0;
    moved();
  }
  $('zoom-in').onclick = () => zoomBy(2);
  $('zoom-out').onclick = () => zoomBy(0.5);
  $('zoom-reset').onclick = () => {
    Object.assign(picture.view, { zoom: 1, panX: 0, panY: 0 });
    moved();
  };
  const canvas = $('picture');
  const toCanvas = (e) => {
    const r = canvas.getBoundingClientRect();
    return [(e.clientX - r.left) * canvas.width / r.width, (e.clientY - r.top) * canvas.height / r.height];
  };
  canvas.addEventListener('wheel', (e) => {
    e.preventDefault();
    const [x, y] = toCanvas(e);
    zoomBy(e.deltaY < 0 ? 1.25 : 0.8, x, y);
  }, { passive: false });
  let dragging = null;
  canvas.addEventListener('pointerdown', (e) => {
    dragging = toCanvas(e);
    canvas.setPointerCapture(e.pointerId);
  });
  canvas.addEventListener('pointermove', (e) => {
    if (!dragging) return;
    const [x, y] = toCanvas(e);
    picture.view.panX += x - dragging[0];
    picture.view.panY += y - dragging[1];
    dragging = [x, y];
    moved();
  });
  canvas.addEventListener('pointerup', () => { dragging = null; });
  canvas.addEventListener('keydown', (e) => {
    const step = canvas.width / 10;
    const moves = { ArrowLeft: [step, 0], ArrowRight: [-step, 0], ArrowUp: [0, step], ArrowDown: [0, -step] };
    if (moves[e.key]) {
      picture.view.panX += moves[e.key][0];
      picture.view.panY += moves[e.key][1];
      moved();
    } else if (e.key === '+' || e.key === '=') zoomBy(2);
    else if (e.key === '-') zoomBy(0.5);
    else return;
    e.preventDefault();
  });

  async function saveFile(format) {
    if (!selected) return;
    const job = selected;
    $('picture-note').textContent = `Making the ${format.toUpperCase()} of ${job.path}…`;
    const blob = await askPainter({ type: 'file', id: job.id, format, background: $('background').value });
    if (!blob) {
      $('picture-note').textContent = `The ${format.toUpperCase()} of ${job.path} could not be made`;
      return;
    }
    const base = (job.saveName || job.path.replace(/\//g, '_')).replace(/\.[^.]*$/, '');
    download(blob, `${base}.${format}`);
    $('picture-note').textContent = `${base}.${format}: ${size(blob.size)}`;
  }
  $('save-png').onclick = () => saveFile('png');
  $('save-svg').onclick = () => saveFile('svg');

  // --- The listing: only the lines in view are in the page; the search
  // keeps the records that match, marks each match and steps through them.
  const listing = { lines: [], lower: null, rows: null, query: '', current: -1 };

  function setListing(text, cut) {
    listing.lines = text.split('\n');
    if (listing.lines[listing.lines.length - 1] === '') listing.lines.pop();
    if (cut) listing.lines.push('... the listing stops here; scodl dump lists every record');
    listing.lower = null;
    search();
  }

  function search() {
    const q = $('search').value.trim().toLowerCase();
    listing.query = q;
    if (!q) {
      listing.rows = null;
      listing.current = -1;
      $('matches').textContent = '';
    } else {
      if (!listing.lower) listing.lower = listing.lines.map((l) => l.toLowerCase());
      const rows = [];
      for (let i = 0; i < listing.lower.length; i++) if (listing.lower[i].includes(q)) rows.push(i);
      listing.rows = rows;
      listing.current = rows.length > 0 ? 0 : -1;
    }
    $('previous').disabled = $('next').disabled = !(listing.rows && listing.rows.length > 0);
    $('listing-space').style.height = `${rowCount() * LINE_PX}px`;
    $('listing').scrollTop = 0;
    tellMatches();
    renderListing();
  }

  function rowCount() {
    return listing.rows ? listing.rows.length : listing.lines.length;
  }

  function tellMatches() {
    const rows = listing.rows;
    if (!rows) return;
    const n = rows.length;
    $('matches').textContent = n === 0 ? `No record matches "${listing.query}"`
      : `${n} ${n === 1 ? 'record matches' : 'records match'} "${listing.query}": ${listing.current + 1} of ${n}`;
  }

  function marked(line, q, current) {
    const span = element('span', { className: current ? 'current' : '' });
    if (!q) {
      span.textContent = line;
      return span;
    }
    const lower = line.toLowerCase();
    let at = 0;
    for (let k = lower.indexOf(q); k >= 0; k = lower.indexOf(q, at)) {
      span.append(line.slice(at, k), element('mark', { textContent: line.slice(k, k + q.length), className: current ? 'current' : '' }));
      at = k + q.length;
    }
    span.append(line.slice(at));
    return span;
  }

  function renderListing() {
    const box = $('listing');
    const count = rowCount();
    const first = Math.max(0, Math.floor(box.scrollTop / LINE_PX) - 20);
    const last = Math.min(count, first + Math.ceil((box.clientHeight || 600) / LINE_PX) + 40);
    const out = document.createDocumentFragment();
    for (let r = first; r < last; r++) {
      const i = listing.rows ? listing.rows[r] : r;
      out.append(marked(listing.lines[i], listing.query, r === listing.current), '\n');
    }
    const pre = $('listing-lines');
    pre.replaceChildren(out);
    pre.style.transform = `translateY(${first * LINE_PX}px)`;
  }

  function step(by) {
    const rows = listing.rows;
    if (!rows || rows.length === 0) return;
    listing.current = (listing.current + by + rows.length) % rows.length;
    const box = $('listing');
    box.scrollTop = Math.max(0, listing.current * LINE_PX - box.clientHeight / 2);
    tellMatches();
    renderListing();
  }
  $('listing').addEventListener('scroll', renderListing, { passive: true });
  $('search').oninput = search;
  $('search').addEventListener('keydown', (e) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    step(e.shiftKey ? -1 : 1);
  });
  $('next').onclick = () => step(1);
  $('previous').onclick = () => step(-1);

  // --- Downloads, the zip, the messages.
  function download(blob, name) {
    const a = element('a', { href: URL.createObjectURL(blob), download: name });
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }

  function updateButtons() {
    $('zip').disabled = jobs.filter((j) => j.output).length < 2;
    const told = jobs.some((j) => j.lines.textContent);
    $('copy-log').disabled = $('save-log').disabled = !told;
    $('clear').disabled = !jobs.some((j) => !['waiting', 'reading', 'converting'].includes(j.state));
  }

  $('zip').onclick = async () => {
    const done = jobs.filter((j) => j.output);
    $('all-note').textContent = `Making the zip of ${done.length} SCODL files…`;
    const blob = await Zip.make(done.map((j) => ({ name: j.zipName, bytes: j.output, date: j.doneAt })));
    download(blob, 'scodl-files.zip');
    $('all-note').textContent = `scodl-files.zip: ${done.length} SCODL files, ${size(blob.size)}`;
  };

  function messages() {
    return jobs.map((j) => j.lines.textContent).filter((t) => t).join('\n') + '\n';
  }
  $('copy-log').onclick = async () => {
    const text = messages();
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      // Without the clipboard's permission: the old way, from a selection.
      const area = element('textarea', { value: text });
      document.body.append(area);
      area.select();
      document.execCommand('copy');
      area.remove();
    }
    $('all-note').textContent = `The messages of ${jobs.length} ${jobs.length === 1 ? 'file' : 'files'} are copied`;
  };
  $('save-log').onclick = () => download(new Blob([messages()], { type: 'text/plain' }), 'scodl-filter-messages.txt');
  $('clear').onclick = () => {
    for (const job of jobs.slice()) if (!['waiting', 'reading', 'converting'].includes(job.state)) remove(job);
    $('all-note').textContent = '';
  };

  // --- Files in: the inputs, a drop anywhere on the window (folders too),
  // and the files the system opens with the installed page.
  $('files').addEventListener('change', (e) => {
    take(Array.from(e.target.files).map((file) => ({ file })));
    e.target.value = '';
  });
  $('folder').addEventListener('change', (e) => {
    const files = Array.from(e.target.files).sort((a, b) => a.webkitRelativePath.localeCompare(b.webkitRelativePath));
    take(files.map((file) => ({ file })));
    e.target.value = '';
  });

  async function walk(entry, out) {
    if (entry.isFile) {
      const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
      out.push({ file, path: entry.fullPath.replace(/^\/+/, '') });
      return;
    }
    const reader = entry.createReader();
    for (;;) {
      const some = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (some.length === 0) break;
      for (const e of some) await walk(e, out);
    }
  }
  // What was dropped, read while the drop lasts: its entries, when the
  // browser gives them (and with them folders), else its files.
  async function dropped(data) {
    const entries = Array.from(data.items || []).filter((i) => i.kind === 'file')
      .map((i) => (i.webkitGetAsEntry ? i.webkitGetAsEntry() : null));
    const files = Array.from(data.files || []);
    if (entries.length === 0 || entries.some((e) => !e)) return files.map((file) => ({ file }));
    const out = [];
    for (const entry of entries) {
      const found = [];
      await walk(entry, found);
      found.sort((a, b) => a.path.localeCompare(b.path));
      out.push(...found);
    }
    return out;
  }

  const overlay = $('overlay');
  let depth = 0;
  const carriesFiles = (e) => Array.from(e.dataTransfer ? e.dataTransfer.types : []).includes('Files');
  window.addEventListener('dragenter', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    depth++;
    overlay.hidden = false;
  });
  window.addEventListener('dragover', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
  });
  window.addEventListener('dragleave', (e) => {
    if (!carriesFiles(e)) return;
    depth = Math.max(0, depth - 1);
    if (depth === 0) overlay.hidden = true;
  });
  // Caught anywhere, so that the browser never opens a dropped file itself.
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    depth = 0;
    overlay.hidden = true;
    if (e.dataTransfer) dropped(e.dataTransfer).then(take);
  });

  if ('launchQueue' in window) {
    window.launchQueue.setConsumer(async (params) => {
      const files = await Promise.all((params.files || []).map((h) => h.getFile()));
      take(files.map((file) => ({ file })));
    });
  }

  $('verbose').onchange = saveSettings;
  $('size').onchange = async () => {
    saveSettings();
    for (const job of inspected.splice(0)) job.info.listing = null;
    if (selected) await select(selected);
  };
  $('background').onchange = () => {
    saveSettings();
    moved();
  };

  // --- Offline: a file on disk needs nothing; a served page is kept by its
  // service worker (sw.js, made by make web) and can be installed.
  function offline() {
    const note = $('offline');
    if (inline) {
      $('one-file').hidden = true;
      note.textContent = 'This page is one file: it needs nothing beside it and works offline.';
      return;
    }
    if (!('serviceWorker' in navigator) || !window.isSecureContext) {
      note.textContent = 'This browser keeps no copy of the page here: it works offline only while this tab stays open.';
      return;
    }
    const hadController = navigator.serviceWorker.controller !== null;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (hadController) $('update').hidden = false;
    });
    navigator.serviceWorker.register('sw.js')
      .then(() => navigator.serviceWorker.ready)
      .then(() => { note.textContent = 'Works offline: this browser keeps a copy of the page, which can also be installed.'; })
      .catch(() => { note.textContent = 'The browser keeps no copy of the page: it works offline only while this tab stays open.'; });
  }
  offline();
  $('reload').onclick = () => location.reload();
  let installPrompt = null;
  window.addEventListener('beforeinstallprompt', (e) => {
    e.preventDefault();
    installPrompt = e;
    $('install').hidden = false;
  });
  $('install').onclick = async () => {
    if (!installPrompt) return;
    installPrompt.prompt();
    await installPrompt.userChoice;
    installPrompt = null;
    $('install').hidden = true;
  };

  // For the tests, and for a script that drives the page: idle() waits for
  // every file and then for the whole picture of the one shown.
  window.scodlPage = {
    jobs, ready, painted: whenPainted,
    idle: async () => {
      await queueIdle();
      await selectDone;
      await whenPainted();
    },
  };
})();
