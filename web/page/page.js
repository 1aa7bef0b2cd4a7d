// The page: files in, one request at a time to the worker, each file's
// outcome in the tool's words, downloads, the picture and the records.
'use strict';

(() => {
  // Files larger than this are refused: the page holds a file, its output
  // and the module's copy of it at once.
  const MAX_BYTES = 256 * 1024 * 1024;
  // The listing shown of one file; `scodl dump` gives the rest.
  const LISTING_BYTES = 4 * 1024 * 1024;
  const KIND_BYTES = 64 * 1024;

  const $ = (id) => document.getElementById(id);
  const list = $('list');
  const jobs = [];
  let nextId = 1;
  let selected = null;
  const view = { zoom: 1, panX: 0, panY: 0 };

  // The stop flag is shared with the worker where the page is cross-origin
  // isolated (make web-serve sends the headers); elsewhere Stop ends the
  // worker instead, and the filter never hears of it.
  const stopFlag = self.crossOriginIsolated ? new Int32Array(new SharedArrayBuffer(4)) : null;
  let worker = null;
  const waiting = new Map(); // id -> function for the worker's messages
  let loaded;
  const ready = new Promise((resolve) => { loaded = resolve; });
  waiting.set(0, loaded);

  function startWorker() {
    worker = new Worker('worker.js');
    if (stopFlag) worker.postMessage({ type: 'stop-flag', buffer: stopFlag.buffer });
    worker.onmessage = (e) => {
      const f = waiting.get(e.data.id);
      if (f) f(e.data);
    };
  }
  startWorker();

  // Sends one request and resolves with its final answer; progress messages
  // go to onProgress on the way.
  function ask(msg, transfer, onProgress) {
    return new Promise((resolve) => {
      waiting.set(msg.id, (reply) => {
        if (reply.type === 'progress') {
          if (onProgress) onProgress(reply.percent);
          return;
        }
        waiting.delete(msg.id);
        resolve(reply);
      });
      worker.postMessage(msg, transfer || []);
    });
  }

  function mib(n) {
    return `${Math.ceil(n / (1024 * 1024))} MiB`;
  }

  function scodlName(name) {
    return name.replace(/\.[^./\\]*$/, '') + '.scodl';
  }

  function element(tag, props, ...children) {
    const e = document.createElement(tag);
    Object.assign(e, props || {});
    for (const c of children) e.append(c);
    return e;
  }

  function addJob(file) {
    const id = nextId++;
    const job = { id, file, name: file.name, state: 'waiting', output: null, inspected: null };
    const li = element('li', { className: 'job' });
    li.dataset.name = file.name;
    li.dataset.state = 'waiting';
    job.li = li;
    job.progress = element('progress', { max: 100, value: 0 });
    job.progress.setAttribute('aria-label', `Progress of ${file.name}`);
    job.stop = element('button', { type: 'button', textContent: 'Stop', className: 'plain stop', disabled: true });
    job.stop.setAttribute('aria-label', `Stop converting ${file.name}`);
    job.stop.onclick = () => stop(job);
    job.lines = element('pre', { className: 'lines' });
    job.lines.setAttribute('role', 'status');
    job.actions = element('div', { className: 'actions' });
    li.append(element('div', { className: 'job-name', textContent: file.name }), job.progress, job.stop, job.lines, job.actions);
    list.append(li);
    $('empty').hidden = true;
    jobs.push(job);
    return job;
  }

  function finish(job, state, text) {
    job.state = state;
    job.li.dataset.state = state;
    job.lines.textContent = text;
    job.lines.classList.toggle('failed', state === 'failed' || state === 'stopped');
    job.stop.disabled = true;
    job.stop.hidden = true;
    if (state !== 'converted' && state !== 'shown') job.progress.hidden = true;
    updateZip();
  }

  function stop(job) {
    if (job.state !== 'converting') return;
    job.stopAsked = true;
    if (stopFlag) {
      Atomics.store(stopFlag, 0, 1);
      return;
    }
    // No shared memory: the worker is ended, and a new one takes the rest.
    worker.terminate();
    const f = waiting.get(job.id);
    waiting.clear();
    startWorker();
    if (f) f({ type: 'converted', id: job.id, status: 2, lines: `${job.name}: not converted: stopped before the end of the metafile\n`, output: null });
  }

  async function run(job) {
    const file = job.file;
    if (file.size > MAX_BYTES) {
      finish(job, 'failed', `${job.name}: not converted: the file is ${mib(file.size)}, more than the ${mib(MAX_BYTES)} this page can hold`);
      return;
    }
    const head = new Uint8Array(await file.slice(0, KIND_BYTES).arrayBuffer());
    const kind = await ask({ type: 'kind', id: job.id, name: job.name, data: head.buffer }, [head.buffer]);
    if (kind.kind === 2) {
      finish(job, 'failed', kind.neither);
      return;
    }
    const data = new Uint8Array(await file.arrayBuffer());
    if (kind.kind === 1) {
      job.progress.hidden = true;
      job.scodl = data;
      await show(job, data.slice());
      finish(job, 'shown', `${job.name}: a SCODL file, shown below`);
      addShowButton(job);
      return;
    }
    job.state = 'converting';
    job.li.dataset.state = 'converting';
    job.stop.disabled = false;
    job.lines.textContent = `${job.name}: converting`;
    if (stopFlag) Atomics.store(stopFlag, 0, 0);
    job.percents = [];
    const reply = await ask({ type: 'convert', id: job.id, name: job.name, data: data.buffer, verbose: $('verbose').checked },
      [data.buffer], (percent) => {
        job.percents.push(percent);
        job.progress.value = percent;
      });
    job.li.dataset.percents = job.percents.join(' ');
    if (reply.type === 'failed') {
      finish(job, 'failed', `${job.name}: not converted: ${reply.reason}`);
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
    finish(job, 'converted', (lines ? lines + '\n' : '') + `${job.name}: converted to ${scodlName(job.name)} (${reply.output.length} bytes)`);
    const url = URL.createObjectURL(new Blob([job.output], { type: 'application/octet-stream' }));
    const a = element('a', { href: url, download: scodlName(job.name), className: 'download', textContent: `Download ${scodlName(job.name)}` });
    job.actions.append(a);
    addShowButton(job);
    await show(job, job.output.slice());
  }

  function addShowButton(job) {
    const b = element('button', { type: 'button', className: 'plain show', textContent: 'Show picture and records' });
    b.setAttribute('aria-label', `Show the picture and records of ${job.name}`);
    b.onclick = () => select(job);
    job.actions.append(b);
  }

  // Reads the SCODL bytes in the worker: check, listing and drawing list.
  async function show(job, bytes) {
    const size = Number($('size').value);
    // The output is read as what it is, whatever its input was called.
    const name = job.output ? scodlName(job.name) : job.name;
    const reply = await ask({ type: 'inspect', id: job.id, name, data: bytes.buffer, size, listingLimit: LISTING_BYTES }, [bytes.buffer]);
    if (reply.type === 'failed' || reply.kind !== 1) {
      job.lines.textContent += `\n${name}: cannot show: ${reply.reason || reply.neither}`;
      return;
    }
    job.inspected = reply;
    select(job);
  }

  function select(job) {
    if (!job.inspected) return;
    if (selected) selected.li.classList.remove('selected');
    selected = job;
    job.li.classList.add('selected');
    view.zoom = 1;
    view.panX = view.panY = 0;
    $('viewer').hidden = false;
    $('records').hidden = false;
    const pic = job.inspected.picture;
    const canvas = $('picture');
    canvas.width = canvas.height = pic.size;
    draw();
    const [fault, summary] = job.inspected.check.split('\n');
    const findings = $('findings');
    findings.replaceChildren();
    findings.append(element('li', { textContent: fault || `${job.name}: well formed` }));
    findings.append(element('li', { textContent: summary }));
    $('picture-note').textContent = pic.simplified
      ? `${job.name}: simplified to stay within the preview's limits: ${pic.simplified}`
      : `${job.name}: drawn in full`;
    $('viewer-title').textContent = `Picture of ${job.name}`;
    $('records-title').textContent = `Records of ${job.name}`;
    filterListing();
  }

  function draw() {
    if (!selected) return;
    const started = performance.now();
    const ctx = $('picture').getContext('2d');
    Painter.paint(ctx, selected.inspected.picture, { ...view, background: $('background').value });
    selected.li.dataset.paintMs = String(performance.now() - started);
  }

  function filterListing() {
    if (!selected) return;
    const text = selected.inspected.listing;
    const q = $('search').value.trim().toLowerCase();
    const pre = $('listing');
    const cut = selected.inspected.cut ? '\n... the listing stops here; scodl dump lists every record\n' : '';
    if (!q) {
      pre.textContent = text + cut;
      $('matches').textContent = '';
      return;
    }
    const lines = text.split('\n').filter((l) => l.toLowerCase().includes(q));
    const shown = lines.slice(0, 5000);
    pre.textContent = shown.join('\n') + (lines.length > shown.length ? `\n... and ${lines.length - shown.length} more` : '');
    $('matches').textContent = `${lines.length} ${lines.length === 1 ? 'record matches' : 'records match'} "${q}"`;
  }

  function download(blob, name) {
    const a = element('a', { href: URL.createObjectURL(blob), download: name });
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }

  function updateZip() {
    $('zip').disabled = jobs.filter((j) => j.output).length < 2;
  }

  // One file after another, in the order they were given.
  let queue = Promise.resolve();
  function take(files) {
    for (const f of files) {
      const job = addJob(f);
      queue = queue.then(() => run(job)).catch((err) => finish(job, 'failed', `${job.name}: ${err}`));
    }
    return queue;
  }
  // For the tests, and for a script that drives the page.
  window.scodlPage = { jobs, idle: () => queue, draw, ready };

  $('files').addEventListener('change', (e) => {
    take(Array.from(e.target.files));
    e.target.value = '';
  });
  const drop = $('drop');
  drop.addEventListener('dragover', (e) => { e.preventDefault(); drop.classList.add('over'); });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    take(Array.from(e.dataTransfer.files));
  });

  $('zip').onclick = () => {
    const files = jobs.filter((j) => j.output).map((j) => ({ name: scodlName(j.name), bytes: j.output }));
    download(Zip.make(files), 'scodl-files.zip');
  };
  $('size').onchange = () => { if (selected) show(selected, (selected.output || selected.scodl).slice()); };
  $('background').onchange = draw;
  $('search').oninput = filterListing;

  function zoomBy(f, cx, cy) {
    const canvas = $('picture');
    const x = cx === undefined ? canvas.width / 2 : cx;
    const y = cy === undefined ? canvas.height / 2 : cy;
    const z = Math.min(256, Math.max(1, view.zoom * f));
    const k = z / view.zoom;
    view.panX = x - (x - view.panX) * k;
    view.panY = y - (y - view.panY) * k;
    view.zoom = z;
    if (z === 1) view.panX = view.panY = 0;
    draw();
  }
  $('zoom-in').onclick = () => zoomBy(2);
  $('zoom-out').onclick = () => zoomBy(0.5);
  $('zoom-reset').onclick = () => { view.zoom = 1; view.panX = view.panY = 0; draw(); };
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
  canvas.addEventListener('pointerdown', (e) => { dragging = toCanvas(e); canvas.setPointerCapture(e.pointerId); });
  canvas.addEventListener('pointermove', (e) => {
    if (!dragging) return;
    const [x, y] = toCanvas(e);
    view.panX += x - dragging[0];
    view.panY += y - dragging[1];
    dragging = [x, y];
    draw();
  });
  canvas.addEventListener('pointerup', () => { dragging = null; });
  canvas.addEventListener('keydown', (e) => {
    const step = canvas.width / 10;
    const moves = { ArrowLeft: [step, 0], ArrowRight: [-step, 0], ArrowUp: [0, step], ArrowDown: [0, -step] };
    if (moves[e.key]) {
      view.panX += moves[e.key][0];
      view.panY += moves[e.key][1];
      draw();
    } else if (e.key === '+' || e.key === '=') zoomBy(2);
    else if (e.key === '-') zoomBy(0.5);
    else return;
    e.preventDefault();
  });

  $('save-png').onclick = () => {
    if (!selected) return;
    const pic = selected.inspected.picture;
    const c = element('canvas', { width: pic.size, height: pic.size });
    Painter.paint(c.getContext('2d'), pic, { background: $('background').value });
    c.toBlob((blob) => download(blob, selected.name.replace(/\.[^.]*$/, '') + '.png'), 'image/png');
  };
  $('save-svg').onclick = () => {
    if (!selected) return;
    const text = Painter.svg(selected.inspected.picture, { background: $('background').value });
    download(new Blob([text], { type: 'image/svg+xml' }), selected.name.replace(/\.[^.]*$/, '') + '.svg');
  };
})();
