// The page's painting worker: it keeps the drawing lists of the last few
// pictures shown and paints them on canvases of its own, in slices of a
// few milliseconds, so that the page never waits for a picture. A coarse
// picture (a quarter of the side, shown as it grows) comes first where the
// list is long and the page has no picture of it to move, the whole one
// after; a painting is dropped as soon as a
// newer one is asked for. The pictures go to the page as bitmaps, and as PNG or SVG files.
'use strict';
if (typeof Painter === 'undefined') importScripts('painter.js');

const SLICE_MS = 12;
const KEPT = 4;
// A list of more numbers than this gets a coarse picture first.
const COARSE_ABOVE = 100000;
const COARSE = 0.25;
// A coarse picture that takes long is shown as it grows, this often.
const SHOW_MS = 250;

const lists = new Map(); // job id -> drawing list, the newest last
let wanted = 0; // the newest painting asked for

// Lets the messages that came meanwhile in (a newer painting, above all),
// through a channel of its own: a timer would wait 4 ms each time.
const channel = new MessageChannel();
const resumes = [];
channel.port1.onmessage = () => resumes.shift()();
function pause() {
  return new Promise((resolve) => {
    resumes.push(resolve);
    channel.port2.postMessage(0);
  });
}

// The picture at `resolution` of the list's size, or null when a newer
// painting was asked for before it was whole (gen is then stale). With
// `shown`, the picture so far goes there every SHOW_MS while it is painted.
async function paintAt(list, options, resolution, gen, shown) {
  const side = Math.max(1, Math.round(list.size * resolution));
  const canvas = new OffscreenCanvas(side, side);
  const painting = Painter.painting(canvas.getContext('2d'), list, { ...options, resolution });
  let lastShown = performance.now();
  while (!painting.step(performance.now() + SLICE_MS)) {
    if (shown && performance.now() - lastShown > SHOW_MS) {
      shown(await createImageBitmap(canvas));
      lastShown = performance.now();
    }
    await pause();
    if (gen !== undefined && gen !== wanted) return null;
  }
  return canvas;
}

async function paint(msg) {
  const list = lists.get(msg.id);
  if (!list) {
    postMessage({ type: 'missing', id: msg.id, gen: msg.gen });
    return;
  }
  const started = performance.now();
  if (msg.coarse && list.ops.length > COARSE_ABOVE) {
    const show = (bitmap) => postMessage({ type: 'painted', id: msg.id, gen: msg.gen, view: msg.view, coarse: true, bitmap }, [bitmap]);
    const coarse = await paintAt(list, msg.view, COARSE, msg.gen, show);
    if (!coarse) return;
    show(coarse.transferToImageBitmap());
  }
  const whole = await paintAt(list, msg.view, 1, msg.gen);
  if (!whole) return;
  const bitmap = whole.transferToImageBitmap();
  const ms = performance.now() - started;
  postMessage({ type: 'painted', id: msg.id, gen: msg.gen, view: msg.view, coarse: false, bitmap, ms }, [bitmap]);
}

// The whole frame at the list's size, as a file.
async function file(msg) {
  const list = lists.get(msg.id);
  if (!list) {
    postMessage({ type: 'file', ask: msg.ask, blob: null });
    return;
  }
  let blob;
  if (msg.format === 'png') {
    const canvas = await paintAt(list, { background: msg.background }, 1);
    blob = await canvas.convertToBlob({ type: 'image/png' });
  } else {
    blob = new Blob([await Painter.svg(list, { background: msg.background })], { type: 'image/svg+xml' });
  }
  postMessage({ type: 'file', ask: msg.ask, blob });
}

onmessage = (e) => {
  const msg = e.data;
  try {
    if (msg.type === 'list') {
      lists.delete(msg.id);
      lists.set(msg.id, msg.list);
      while (lists.size > KEPT) lists.delete(lists.keys().next().value);
    } else if (msg.type === 'forget') {
      lists.delete(msg.id);
    } else if (msg.type === 'paint') {
      wanted = msg.gen;
      paint(msg).catch((err) => postMessage({ type: 'failed', gen: msg.gen, reason: String(err && err.message || err) }));
    } else if (msg.type === 'file') {
      file(msg).catch((err) => postMessage({ type: 'file', ask: msg.ask, blob: null, reason: String(err && err.message || err) }));
    }
  } catch (err) {
    postMessage({ type: 'failed', gen: msg.gen, reason: String(err && err.message || err) });
  }
};
