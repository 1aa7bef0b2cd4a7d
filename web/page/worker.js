// The page's worker: converts metafiles and reads SCODL files with the
// module, one request at a time, so that the page stays responsive.
'use strict';
importScripts('scodl.js');

const ready = ScodlModule();
// The page hears when the module is loaded: from then on nothing more is
// fetched, and the page works offline.
ready.then(() => postMessage({ type: 'ready', id: 0 }));
let stopFlag = null; // an Int32Array on a SharedArrayBuffer: 1 asks the filter to stop

function bytesIn(m, data) {
  const p = m._scodl_alloc(data.length);
  m.HEAPU8.set(data, p);
  return p;
}

function withName(m, name, f) {
  const n = m.lengthBytesUTF8(name) + 1;
  const p = m._scodl_alloc(n);
  m.stringToUTF8(name, p, n);
  try {
    return f(p);
  } finally {
    m._scodl_free(p);
  }
}

// The output file, empty, with room for `room` bytes. The file system's own
// writes grow a file by an eighth at a time past 1 MiB, copying it each
// time, and replace the storage on the first write: this file's writes go
// into its room, doubling it when full.
function makeOutput(m, room) {
  m.FS.writeFile('/out', new Uint8Array(0));
  const node = m.FS.lookupPath('/out').node;
  node.contents = new Uint8Array(room);
  node.usedBytes = 0;
  node.stream_ops = {
    ...node.stream_ops,
    write(stream, buffer, offset, length, position) {
      const n = stream.node;
      const end = position + length;
      if (end > n.contents.length) {
        const grown = new Uint8Array(Math.max(end, 2 * n.contents.length));
        grown.set(n.contents.subarray(0, n.usedBytes));
        n.contents = grown;
      }
      n.contents.set(buffer.subarray(offset, offset + length), position);
      if (end > n.usedBytes) n.usedBytes = end;
      n.timestamp = Date.now();
      return length;
    },
  };
}

function convert(m, msg) {
  const data = new Uint8Array(msg.data);
  m.FS.writeFile('/in', data, { canOwn: true });
  makeOutput(m, data.length + (1 << 20));
  let lastPercent = -1;
  m.onProgress = (percent) => {
    if (percent !== lastPercent) {
      lastPercent = percent;
      postMessage({ type: 'progress', id: msg.id, percent });
    }
    return stopFlag !== null && Atomics.load(stopFlag, 0) !== 0 ? 0 : 1;
  };
  const started = performance.now();
  const status = withName(m, msg.name, (name) => m._scodl_convert(name, msg.verbose ? 1 : 0));
  const ms = performance.now() - started;
  m.onProgress = null;
  const lines = m.UTF8ToString(m._scodl_lines());
  m.FS.unlink('/in');
  let output = null;
  if (status === 0) {
    output = m.FS.readFile('/out');
    postMessage({ type: 'progress', id: msg.id, percent: 100 });
  }
  m.FS.unlink('/out');
  const reply = { type: 'converted', id: msg.id, status, lines, ms, output };
  postMessage(reply, output ? [output.buffer] : []);
}

// What a file is, told by its name and first bytes: 0 a metafile, 1 a
// SCODL file, 2 neither (with the line that says so).
function kind(m, msg) {
  const data = new Uint8Array(msg.data);
  const p = bytesIn(m, data);
  try {
    const k = withName(m, msg.name, (name) => m._scodl_kind(name, p, data.length));
    postMessage({ type: 'kind', id: msg.id, kind: k, neither: k === 2 ? m.UTF8ToString(m._scodl_text()) : '' });
  } finally {
    m._scodl_free(p);
  }
}

function inspect(m, msg) {
  const data = new Uint8Array(msg.data);
  const p = bytesIn(m, data);
  try {
    const kind = withName(m, msg.name, (name) => m._scodl_kind(name, p, data.length));
    if (kind !== 1) {
      postMessage({ type: 'inspected', id: msg.id, kind, neither: m.UTF8ToString(m._scodl_text()) });
      return;
    }
    withName(m, msg.name, (name) => m._scodl_check(name, p, data.length));
    const check = m.UTF8ToString(m._scodl_text());
    const cut = m._scodl_dump(p, data.length, msg.listingLimit) !== 0;
    const listing = m.UTF8ToString(m._scodl_text());
    const started = performance.now();
    const count = m._scodl_picture(p, data.length, msg.size);
    const simplified = m.UTF8ToString(m._scodl_text());
    const ops = new Float64Array(m.HEAPF64.buffer, m._scodl_picture_ops(), count).slice();
    const bytes = new Uint8Array(
      m.HEAPU8.buffer, m._scodl_picture_bytes(), m._scodl_picture_byte_count()).slice();
    const work = m._scodl_picture_work();
    m._scodl_picture_free();
    const listMs = performance.now() - started;
    postMessage({
      type: 'inspected', id: msg.id, kind, check, listing, cut,
      picture: { size: msg.size, ops, bytes, simplified, work, listMs },
    }, [ops.buffer, bytes.buffer]);
  } finally {
    m._scodl_free(p);
  }
}

onmessage = async (e) => {
  const msg = e.data;
  if (msg.type === 'stop-flag') {
    stopFlag = new Int32Array(msg.buffer);
    return;
  }
  const m = await ready;
  try {
    if (msg.type === 'kind') kind(m, msg);
    else if (msg.type === 'convert') convert(m, msg);
    else if (msg.type === 'inspect') inspect(m, msg);
  } catch (err) {
    postMessage({ type: 'failed', id: msg.id, reason: String(err && err.message || err) });
  }
};
