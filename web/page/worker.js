// The page's worker: converts metafiles and reads SCODL files with the
// module, one request at a time, so that the page stays responsive. It
// reads the files itself: the page hands it the File or Blob, never the
// bytes, and gets the output back as a Blob.
'use strict';
// Served, the module is a file beside this one; in the page of one file it
// comes before this script, its WebAssembly as base64 in SCODL_WASM.
if (typeof ScodlModule === 'undefined') importScripts('scodl.js');

function wasmBinary() {
  if (typeof self.SCODL_WASM !== 'string') return undefined;
  const text = atob(self.SCODL_WASM);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

const ready = ScodlModule({ wasmBinary: wasmBinary() });
// The page hears when the module is loaded: from then on nothing more is
// fetched.
ready.then(() => postMessage({ type: 'ready', id: 0 }));
let stopFlag = null; // an Int32Array on a SharedArrayBuffer: 1 asks the filter to stop

// A file's bytes; a browser's refusal to read it (the file changed or went
// away since it was chosen) goes to the page by its name.
class Unreadable extends Error {}
async function bytesOf(blob) {
  try {
    return new Uint8Array(await blob.arrayBuffer());
  } catch (err) {
    throw new Unreadable(err && err.name || 'Error');
  }
}

function bytesIn(m, data) {
  const p = m._scodl_alloc(data.length);
  if (p === 0) throw new RangeError('out of memory');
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
  return node;
}

async function convert(m, msg) {
  const data = await bytesOf(msg.file);
  m.FS.writeFile('/in', data, { canOwn: true });
  const out = makeOutput(m, data.length + (1 << 20));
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
    output = new Blob([out.contents.subarray(0, out.usedBytes)], { type: 'application/octet-stream' });
    postMessage({ type: 'progress', id: msg.id, percent: 100 });
  }
  m.FS.unlink('/out');
  postMessage({ type: 'converted', id: msg.id, status, lines, ms, output });
}

// What a file is, told by its name and first bytes: 0 a metafile, 1 a
// SCODL file, 2 neither (with the line that says so).
async function kind(m, msg) {
  const data = await bytesOf(msg.file.slice(0, msg.bytes));
  const p = bytesIn(m, data);
  try {
    const k = withName(m, msg.name, (name) => m._scodl_kind(name, p, data.length));
    postMessage({ type: 'kind', id: msg.id, kind: k, neither: k === 2 ? m.UTF8ToString(m._scodl_text()) : '' });
  } finally {
    m._scodl_free(p);
  }
}

// The check, the listing (at most listingLimit bytes) and the drawing list
// of a SCODL file.
async function inspect(m, msg) {
  const data = await bytesOf(msg.file);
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

// What went wrong, for the person who chose the file: memory that the
// browser would not give in plain words, anything else as it was said.
function plainWords(err) {
  const said = String(err && err.message || err);
  if (err instanceof RangeError || /\bOOM\b|out of memory|allocation failed/i.test(said)) return 'the page ran out of memory for it';
  return `the page's module failed (${said})`;
}

// One request at a time, in the order they came, though reading a file
// waits.
let queue = Promise.resolve();
onmessage = (e) => {
  const msg = e.data;
  if (msg.type === 'stop-flag') {
    stopFlag = new Int32Array(msg.buffer);
    return;
  }
  queue = queue.then(async () => {
    const m = await ready;
    try {
      if (msg.type === 'kind') await kind(m, msg);
      else if (msg.type === 'convert') await convert(m, msg);
      else if (msg.type === 'inspect') await inspect(m, msg);
    } catch (err) {
      if (err instanceof Unreadable) postMessage({ type: 'unreadable', id: msg.id, error: err.message });
      else postMessage({ type: 'failed', id: msg.id, reason: plainWords(err) });
    }
  });
};
