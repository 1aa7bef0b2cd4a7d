// The web page in a real browser: Debian's chromium, headless, driven by
// puppeteer-core, the page served from 127.0.0.1. Every metafile is
// converted through the page's own file input and each downloaded SCODL
// file compared with the native tool's; progress, Stop, a file without a
// header, a hostile SCODL file and the pictures against `scodl render`.
// Then the page as a tool that is kept: the page in one file from disk, the
// service worker with the network off, outputs of one name under names that
// differ (in the links and in the zip, with real dates), no long task on
// the main thread for a 100 MB drawing, the queue's controls and words,
// and axe-core's audit in light and dark, at a desktop's and a phone's
// width, in each state of the page.
// Usage: node tests/web/page_test.mjs WEB_DIR NATIVE_SCODL OUT_DIR [MAKE_DRAWING]
// With make bench's drawing generator, a drawing of each command kind and a
// mix of all of them go through the page too, and so does the 100 MB one.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import puppeteer from 'puppeteer-core';
import { serve } from '../../web/serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const [webDir, scodl, outDir, makeDrawing] = process.argv.slice(2).map((p) => path.resolve(p));
if (!outDir) {
  console.error('usage: node tests/web/page_test.mjs WEB_DIR NATIVE_SCODL OUT_DIR');
  process.exit(2);
}
fs.rmSync(outDir, { recursive: true, force: true });
const downloads = path.join(outDir, 'downloads');
const work = path.join(outDir, 'work');
fs.mkdirSync(downloads, { recursive: true });
fs.mkdirSync(work, { recursive: true });

// A pixel differs when a channel is off by more than this; a picture
// matches when no more than this share of its pixels differs (edges are
// antialiased a little differently, and glyphs come from the browser).
const PIXEL_TOLERANCE = 64;
const SHARE_TOLERANCE = 0.02;

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
}

function native(...args) {
  return execFileSync(scodl, args, { stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 1 << 30 });
}

// The native tool's output for a metafile, made once.
const converted = new Map();
function nativeOutput(f) {
  if (!converted.has(f)) converted.set(f, native('convert', '-q', f, '-o', '-'));
  return converted.get(f);
}

const metafiles = [
  ...fs.readdirSync(path.join(root, 'examples')).filter((f) => f.endsWith('.mf')).map((f) => path.join(root, 'examples', f)),
  ...fs.readdirSync(path.join(root, 'tests/data')).filter((f) => f.endsWith('.mf')).map((f) => path.join(root, 'tests/data', f)),
];

if (makeDrawing) {
  for (const [kind, bytes] of [['mix', 3e6], ...['m', 'l', 'c', 'uF', 'uO', 'r', 'wd', 't', 'b8'].map((k) => [k, 5e5])]) {
    const f = path.join(work, `${kind}.mf`);
    execFileSync(makeDrawing, [String(bytes), f, kind]);
    metafiles.push(f);
  }
}

const server = await serve(webDir);
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: [...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []),
    '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-default-apps', '--disable-sync', '--metrics-recording-only', '--no-default-browser-check'],
});
const outside = [];
let page;

// Opens the page (by default the served one) in a tab of its own, which
// becomes `page`; the main thread's long tasks and the page's policy
// violations are kept in the page from its start.
async function openPage(url = origin + '/', allowed = [origin + '/']) {
  page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 1000 });
  page.on('request', (r) => {
    const u = r.url();
    if (!allowed.some((a) => u.startsWith(a)) && !u.startsWith('data:') && !u.startsWith('blob:')) outside.push(u);
  });
  page.on('pageerror', (e) => check(false, `no error in the page: ${e.message}`));
  await page.evaluateOnNewDocument(() => {
    window.longTasks = [];
    new PerformanceObserver((l) => {
      for (const e of l.getEntries()) window.longTasks.push(e.duration);
    }).observe({ type: 'longtask', buffered: true });
    window.violations = [];
    document.addEventListener('securitypolicyviolation', (e) => window.violations.push(`${e.violatedDirective} ${e.blockedURI}`));
  });
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.scodlPage !== undefined);
  await page.evaluate(() => scodlPage.ready);
  return page;
}

// Gives the files to one of the page's file inputs and waits until all are
// done.
async function give(files, p = page, input = '#files') {
  for (const f of files) if (!fs.existsSync(f)) throw new Error(`no file ${f} to give the page`);
  const before = await p.evaluate(() => scodlPage.jobs.length);
  await (await p.$(input)).uploadFile(...files);
  await p.waitForFunction((n) => scodlPage.jobs.length > n, {}, before);
  await p.evaluate(() => scodlPage.idle());
  return jobsOf(p, before);
}

function jobsOf(p, from = 0) {
  return p.evaluate((k) => scodlPage.jobs.slice(k).map((j) => ({
    name: j.name, path: j.path, state: j.state, lines: j.lines.textContent, percents: j.percents || [],
    work: j.info ? j.info.work : null, simplified: j.info ? j.info.simplified : null,
    check: j.info ? j.info.check : null, listing: j.info ? j.info.listed : 0,
    saveName: j.saveName || null, zipName: j.zipName || null,
  })), from);
}

async function waitForDownload(name) {
  const file = path.join(downloads, name);
  for (let i = 0; i < 600; i++) {
    if (fs.existsSync(file) && !fs.existsSync(file + '.crdownload')) return fs.readFileSync(file);
    await new Promise((r) => setTimeout(r, 50));
  }
  return null;
}

function sameBytes(a, b) {
  return a !== null && b !== null && a.length === b.length && Buffer.compare(a, b) === 0;
}

// The page's picture against a PNG, both as RGBA at the same size: the
// share of pixels that differ.
async function pictureDifference(png) {
  return page.evaluate(async (b64) => {
    const blob = new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], { type: 'image/png' });
    const img = await createImageBitmap(blob);
    const canvas = document.getElementById('picture');
    if (img.width !== canvas.width || img.height !== canvas.height) return { share: 1, size: `${img.width} vs ${canvas.width}` };
    const ref = new OffscreenCanvas(img.width, img.height).getContext('2d');
    ref.drawImage(img, 0, 0);
    const a = ref.getImageData(0, 0, img.width, img.height).data;
    const b = canvas.getContext('2d').getImageData(0, 0, img.width, img.height).data;
    let differ = 0;
    for (let i = 0; i < a.length; i += 4) {
      const d = Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2]));
      if (d > 64) differ++;
    }
    return { share: differ / (a.length / 4) };
  }, png.toString('base64'));
}

// The lines of zipinfo for an archive: name, size and date (yyyymmdd.hhmmss).
function zipEntries(file) {
  const out = execFileSync('zipinfo', ['-T', file], { maxBuffer: 1 << 26 }).toString().split('\n');
  return out.filter((l) => /^[-d]/.test(l)).map((l) => {
    const f = l.trim().split(/\s+/);
    return { size: Number(f[3]), date: f[6], name: f.slice(7).join(' ') };
  });
}

// A zipinfo date as a time of this machine's zone, in which the page wrote it.
function zipTime(date) {
  const m = /^(\d{4})(\d\d)(\d\d)\.(\d\d)(\d\d)(\d\d)$/.exec(date);
  return m ? new Date(+m[1], m[2] - 1, +m[3], +m[4], +m[5], +m[6]).getTime() : NaN;
}

async function clickDownload(p, name) {
  fs.rmSync(path.join(downloads, name), { force: true });
  const ok = await p.evaluate((n) => {
    const a = Array.from(document.querySelectorAll('a.download')).find((e) => e.download === n);
    if (a) a.click();
    return a !== undefined;
  }, name);
  return ok ? waitForDownload(name) : null;
}

async function zipOf(p, name) {
  fs.rmSync(path.join(downloads, 'scodl-files.zip'), { force: true });
  await p.click('#zip');
  const zip = await waitForDownload('scodl-files.zip');
  if (!zip) return null;
  const file = path.join(work, name);
  fs.writeFileSync(file, zip);
  return file;
}

// The page opened from disk: the one file alone in a folder, every example
// converted to the native bytes and downloaded, Stop ending the worker,
// nothing fetched and no policy broken.
async function fromDisk() {
  const alone = path.join(work, 'alone');
  fs.mkdirSync(alone, { recursive: true });
  const file = path.join(alone, 'scodl-filter.html');
  fs.copyFileSync(path.join(webDir, 'scodl-filter.html'), file);
  const url = `file://${file}`;
  const p = await openPage(url, [url]);
  const examples = fs.readdirSync(path.join(root, 'examples')).filter((f) => f.endsWith('.mf')).map((f) => path.join(root, 'examples', f));
  const jobs = await give(examples, p);
  for (const [i, f] of examples.entries()) {
    const got = jobs[i].state === 'converted' ? await clickDownload(p, jobs[i].saveName) : null;
    check(sameBytes(got, nativeOutput(f)), `from disk: ${path.basename(f)} converts to the native bytes (${jobs[i].lines.split('\n').pop()})`);
  }
  const picture = await p.evaluate(() => document.getElementById('viewer').hidden === false && document.getElementById('listing-lines').textContent.length > 0);
  check(picture, 'from disk: the picture and the listing are shown');
  const large = path.join(work, 'large.mf');
  await (await p.$('#files')).uploadFile(large, examples[0]);
  await p.waitForFunction(() => scodlPage.jobs.some((j) => j.state === 'converting' && j.percents.some((v) => v >= 1)), { timeout: 60000 });
  await p.evaluate(() => scodlPage.jobs.find((j) => j.state === 'converting').stop.click());
  await p.evaluate(() => scodlPage.idle());
  const [a, b] = (await jobsOf(p)).slice(-2);
  check(a.state === 'stopped' && a.lines.includes('stopped before the end of the metafile') && b.state === 'converted',
    `from disk: Stop ends the worker (${a.lines.trim()}) and the next file converts (${b.state})`);
  const violations = await p.evaluate(() => window.violations);
  check(violations.length === 0, `from disk: nothing breaks the page's policy${violations.length ? ': ' + violations.join(', ') : ''}`);
  await p.close();
}

// Served, the page is installable, and once its service worker has the
// files, it opens and converts with the server gone and the network off.
async function offlineAfterOneVisit() {
  const own = await serve(webDir);
  const base = `http://127.0.0.1:${own.address().port}/`;
  const p = await openPage(base, [base]);
  await p.evaluate(() => navigator.serviceWorker.ready);
  await p.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
  const cdp = await p.createCDPSession();
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  check(installabilityErrors.length === 0, `the page is installable${installabilityErrors.length ? ': ' + installabilityErrors.map((e) => e.errorId).join(', ') : ''}`);
  const manifest = JSON.parse(fs.readFileSync(path.join(webDir, 'manifest.webmanifest'), 'utf8'));
  const accepts = Object.values(manifest.file_handlers[0].accept).flat();
  check(accepts.includes('.mf') && accepts.includes('.scodl'), `the installed page opens ${accepts.join(' and ')} files`);
  own.closeAllConnections();
  await new Promise((resolve) => own.close(resolve));
  await p.setOfflineMode(true);
  await p.reload({ waitUntil: 'load' });
  await p.waitForFunction(() => window.scodlPage !== undefined);
  await p.evaluate(() => scodlPage.ready);
  const note = await p.evaluate(() => document.getElementById('offline').textContent);
  const f = path.join(root, 'examples/triangle.mf');
  const [j] = await give([f], p);
  const got = j.state === 'converted' ? await clickDownload(p, j.saveName) : null;
  check(sameBytes(got, nativeOutput(f)), `with the server gone and the network off, the service worker's page converts triangle.mf to the native bytes (${note})`);
  const sw = fs.readFileSync(path.join(webDir, 'sw.js'), 'utf8');
  check(/scodl-filter-[0-9a-f]{16}/.test(sw), `the service worker is named for its build (${(/scodl-filter-[0-9a-f]{16}/.exec(sw) || ['none'])[0]})`);
  await p.close();
}

// Files of one name give outputs of names that differ, in the links and in
// the zip, whose entries carry the time they were made; a chosen folder
// keeps its folders in the zip.
async function namesThatDiffer() {
  const tree = path.join(work, 'tree');
  fs.mkdirSync(path.join(tree, 'a'), { recursive: true });
  fs.mkdirSync(path.join(tree, 'b'), { recursive: true });
  const a = path.join(tree, 'a/same.mf');
  const b = path.join(tree, 'b/Same.mf');
  fs.copyFileSync(path.join(root, 'examples/triangle.mf'), a);
  fs.copyFileSync(path.join(root, 'examples/shapes.mf'), b);
  const p = await openPage();
  const before = Date.now();
  const jobs = await give([a, b], p);
  const names = jobs.map((j) => j.saveName);
  check(names[0] === 'same.scodl' && names[1] === 'Same (2).scodl', `two files named same.mf and Same.mf give ${names.join(' and ')}`);
  for (const [i, f] of [a, b].entries()) {
    check(sameBytes(await clickDownload(p, names[i]), nativeOutput(f)), `the link ${names[i]} downloads ${path.relative(work, f)}'s output`);
  }
  let zip = await zipOf(p, 'same.zip');
  const entries = zip ? zipEntries(zip) : [];
  check(entries.length === 2 && entries[0].name === 'same.scodl' && entries[1].name === 'Same (2).scodl'
    && sameBytes(execFileSync('unzip', ['-p', zip, 'Same (2).scodl']), nativeOutput(b)),
  `the zip holds ${entries.map((e) => e.name).join(' and ')}, each its own output`);
  const times = entries.map((e) => zipTime(e.date));
  check(times.length === 2 && times.every((t) => t >= before - 2000 && t <= Date.now() + 2000),
    `the zip's entries are dated when they were made (${entries.map((e) => e.date).join(', ')})`);
  // A folder: its files keep their folders in the zip, and in one name in the links.
  const folder = await give([tree], p, '#folder');
  const folderNames = folder.map((j) => `${j.zipName} / ${j.saveName}`);
  check(folder.length === 2 && folder[0].zipName === 'tree/a/same.scodl' && folder[1].zipName === 'tree/b/Same.scodl'
    && folder[0].saveName === 'tree_a_same.scodl', `a chosen folder's files keep their folders: ${folderNames.join(', ')}`);
  zip = await zipOf(p, 'folder.zip');
  const inZip = zip ? zipEntries(zip).map((e) => e.name) : [];
  check(['tree/a/same.scodl', 'tree/b/Same.scodl'].every((n) => inZip.includes(n)), `the zip keeps the folders (${inZip.join(', ')})`);
  await p.close();
}

// What people expect of the queue: Stop before a file begins, Convert
// again, Remove and Clear; progress in figures for the file and the queue;
// plain words for a file that changed on disk, sizes to a tenth; a drop
// anywhere; the search's marks; the settings kept; the messages as a log.
async function queueAndWords() {
  const p = await openPage();
  const large = path.join(work, 'large.mf');
  const small = path.join(work, 'small.mf');
  fs.copyFileSync(path.join(root, 'examples/triangle.mf'), small);
  const waitingOne = path.join(work, 'waiting.mf');
  fs.copyFileSync(path.join(root, 'examples/shapes.mf'), waitingOne);
  await (await p.$('#files')).uploadFile(large, small, waitingOne);
  await p.waitForFunction(() => scodlPage.jobs.length === 3 && scodlPage.jobs[0].percents.some((v) => v >= 1), { timeout: 60000 });
  // The file changes on disk while it waits.
  fs.appendFileSync(small, '\n');
  const during = await p.evaluate(() => ({
    file: scodlPage.jobs[0].progressText.textContent, queue: document.getElementById('queue-text').textContent,
    queueShown: !document.getElementById('queue').hidden,
  }));
  check(/^\d+ % · [\d.]+ (bytes|KiB|MiB) of [\d.]+ MiB( · about \d+ (s|min) left)?$/.test(during.file),
    `a file's progress in figures: ${during.file}`);
  check(during.queueShown && /^File 1 of 3: \d+ % · /.test(during.queue), `the queue's progress: ${during.queue}`);
  await p.evaluate(() => scodlPage.jobs[2].stop.click());
  await p.evaluate(() => scodlPage.idle());
  let jobs = await jobsOf(p);
  check(jobs[2].state === 'stopped' && jobs[2].lines === 'waiting.mf: not converted: stopped before it began', `Stop on a waiting file: ${jobs[2].lines}`);
  check(jobs[1].state === 'failed' && jobs[1].lines === 'could not read small.mf: it changed or was moved after it was chosen; choose it again',
    `a file changed after it was chosen: ${jobs[1].lines}`);
  await p.evaluate(() => scodlPage.jobs[2].again.click());
  await p.evaluate(() => scodlPage.idle());
  jobs = await jobsOf(p);
  check(jobs[2].state === 'converted', `Convert again converts the stopped file (${jobs[2].lines.split('\n').pop()})`);
  // Sizes to the nearest tenth: a file past the limit is refused by its size.
  const big = path.join(work, 'big.mf');
  fs.writeFileSync(big, '');
  fs.truncateSync(big, 257 * 1024 * 1024 + 200);
  const [refused] = await give([big], p);
  check(refused.lines === 'big.mf: not converted: the file is 257.0 MiB, more than the 256.0 MiB this page can hold',
    `a file too large: ${refused.lines}`);
  // The messages as a log.
  fs.rmSync(path.join(downloads, 'scodl-filter-messages.txt'), { force: true });
  await p.click('#save-log');
  const log = await waitForDownload('scodl-filter-messages.txt');
  check(log !== null && log.toString().includes('could not read small.mf') && log.toString().includes('waiting.mf: converted to waiting.scodl'),
    `the messages download as a log (${log ? log.toString().split('\n').length - 1 : 0} lines)`);
  // Remove and Clear.
  await p.evaluate(() => scodlPage.jobs[1].remove.click());
  check((await jobsOf(p)).length === 3, 'Remove takes one file off the list');
  await p.click('#clear');
  check((await jobsOf(p)).length === 0 && await p.evaluate(() => !document.getElementById('empty').hidden), 'Clear empties the list');
  // A drop anywhere on the window is caught, and its files taken.
  const drop = await p.evaluate(() => {
    const data = new DataTransfer();
    data.items.add(new File(['{ @TavixMF 0 -100 100 100 -100 @m 0 0 @l 50 50 @l 0 50 @p }\n'], 'dropped.mf'));
    const enter = new DragEvent('dragenter', { dataTransfer: data, bubbles: true, cancelable: true });
    document.querySelector('footer').dispatchEvent(enter);
    const overlay = !document.getElementById('overlay').hidden;
    const e = new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true });
    document.querySelector('footer').dispatchEvent(e);
    return { overlay, caught: e.defaultPrevented, after: document.getElementById('overlay').hidden };
  });
  await p.waitForFunction(() => scodlPage.jobs.length === 1);
  await p.evaluate(() => scodlPage.idle());
  const [dropped] = await jobsOf(p);
  check(drop.overlay && drop.caught && drop.after && dropped.state === 'converted',
    `a drop outside the zone shows the overlay, is caught and converts (${dropped.lines.split('\n').pop()})`);
  // The search marks its matches and steps through them.
  await give([path.join(root, 'tests/data/shapes.scodl')], p);
  await p.type('#search', 'polygon');
  const first = await p.evaluate(() => ({ marks: document.querySelectorAll('#listing-lines mark').length, current: document.querySelectorAll('#listing-lines mark.current').length, text: document.getElementById('matches').textContent }));
  await p.click('#next');
  const second = await p.evaluate(() => document.getElementById('matches').textContent);
  await p.click('#previous');
  await p.click('#previous');
  const last = await p.evaluate(() => document.getElementById('matches').textContent);
  const n = Number((/^(\d+) records match/.exec(first.text) || [0, 0])[1]);
  check(n > 1 && first.marks >= n && first.current >= 1 && first.text.endsWith(`1 of ${n}`) && second.endsWith(`2 of ${n}`) && last.endsWith(`${n} of ${n}`),
    `the search marks ${first.marks} matches and steps through them (${first.text}; ${second}; ${last})`);
  // The settings are kept for the next visit.
  await p.click('#verbose');
  await p.select('#size', '512');
  await p.select('#background', '#ffffff');
  await p.reload({ waitUntil: 'load' });
  await p.waitForFunction(() => window.scodlPage !== undefined);
  const kept = await p.evaluate(() => [document.getElementById('verbose').checked, document.getElementById('size').value, document.getElementById('background').value]);
  check(kept[0] === true && kept[1] === '512' && kept[2] === '#ffffff', `the settings are kept (${kept.join(', ')})`);
  await p.evaluate(() => localStorage.clear());
  // The focus ring of the hidden file input is on its button.
  await p.evaluate(() => document.getElementById('verbose').focus());
  let focused = '';
  for (let k = 0; k < 10 && focused !== 'files'; k++) {
    await p.keyboard.down('Shift');
    await p.keyboard.press('Tab');
    await p.keyboard.up('Shift');
    focused = await p.evaluate(() => document.activeElement.id);
  }
  const ring = await p.evaluate(() => getComputedStyle(document.querySelector('label[for="files"]')).outlineStyle);
  check(focused === 'files' && ring === 'solid', `the file input's focus ring is on its button (${focused}: ${ring})`);
  await p.close();
}

// The main thread takes no task over 100 ms while a 100 MB drawing
// converts, shows, zooms and pans.
async function neverFrozen() {
  if (!makeDrawing) return;
  const f = path.join(work, 'mix-100MB.mf');
  execFileSync(makeDrawing, ['100000000', f, 'mix']);
  const p = await openPage();
  const [j] = await give([f], p);
  const shown = await p.evaluate(() => document.querySelector('li.selected').dataset.paintMs);
  const canvas = await (await p.$('#picture')).boundingBox();
  await p.click('#zoom-in');
  await p.click('#zoom-in');
  await p.focus('#picture');
  await p.keyboard.press('ArrowLeft');
  await p.keyboard.press('ArrowUp');
  await p.mouse.move(canvas.x + canvas.width / 2, canvas.y + canvas.height / 2);
  await p.mouse.down();
  for (let k = 1; k <= 20; k++) await p.mouse.move(canvas.x + canvas.width / 2 + 10 * k, canvas.y + canvas.height / 2 + 5 * k);
  await p.mouse.up();
  await p.click('#zoom-out');
  await p.evaluate(() => scodlPage.idle());
  const moved = await p.evaluate(() => document.querySelector('li.selected').dataset.paintMs);
  const long = await p.evaluate(() => window.longTasks);
  const longest = Math.round(Math.max(0, ...long));
  // The measure itself: a task of 150 ms on the main thread is seen.
  await p.evaluate(() => new Promise((resolve) => setTimeout(() => {
    const started = performance.now();
    while (performance.now() - started < 150);
    resolve();
  }, 0)));
  await p.waitForFunction(() => window.longTasks.some((d) => d >= 150));
  check(j.state === 'converted' && longest <= 100,
    `mix-100MB.mf: converted, shown (painted in ${Math.round(shown)} ms), zoomed and moved (painted again in ${Math.round(moved)} ms) with no main-thread task over 100 ms (${long.length} over 50 ms, the longest ${longest} ms)`);
  await p.close();
}

// axe-core's audit in light and dark, at 1280 and 390 pixels, in the empty,
// converted, failed and converting states: no serious or critical violation,
// the experimental check of names against visible words included.
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
async function audit(p, state) {
  for (const scheme of ['light', 'dark']) {
    for (const width of [1280, 390]) {
      await p.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
      await p.setViewport({ width, height: 900 });
      // Evaluated as the browser's own script: the page's policy allows no eval.
      if (!await p.evaluate(() => window.axe !== undefined)) await p.evaluate(axeSource);
      const found = await p.evaluate(async () => {
        const r = await window.axe.run(document, { rules: { 'label-content-name-mismatch': { enabled: true } } });
        return r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
          .map((v) => `${v.id} (${v.nodes.map((n) => n.target.join(' ')).slice(0, 3).join(', ')})`);
      });
      check(found.length === 0, `axe: ${state}, ${scheme}, ${width} px: no serious or critical violation${found.length ? ': ' + found.join('; ') : ''}`);
    }
  }
  await p.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
  await p.setViewport({ width: 1280, height: 1000 });
}

async function accessible() {
  const p = await openPage();
  await audit(p, 'empty');
  await give([path.join(root, 'examples/shapes.mf')], p);
  await audit(p, 'converted');
  await p.screenshot({ path: path.join(outDir, 'page-converted.png'), fullPage: true });
  await give([path.join(work, 'headerless.mf')], p);
  await audit(p, 'failed');
  // Converting: the module's worker is held by the debugger at its next
  // progress report, and let go after the audit.
  await (await p.$('#files')).uploadFile(path.join(work, 'large.mf'));
  await p.waitForFunction(() => scodlPage.jobs.some((j) => j.state === 'converting' && j.percents.some((v) => v >= 1)), { timeout: 60000 });
  const moduleWorker = p.workers().find((w) => /(^|\/)worker\.js$/.test(w.url()));
  await moduleWorker.client.send('Debugger.enable');
  await moduleWorker.client.send('Debugger.pause');
  await audit(p, 'converting');
  await p.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
  await p.screenshot({ path: path.join(outDir, 'page-converting-dark.png'), fullPage: true });
  await p.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
  await moduleWorker.client.send('Debugger.resume');
  await p.evaluate(() => scodlPage.jobs.find((j) => j.state === 'converting').stop.click());
  await p.evaluate(() => scodlPage.idle());
  await p.close();
}

async function keptTool() {
  await fromDisk();
  await offlineAfterOneVisit();
  await namesThatDiffer();
  await queueAndWords();
  await accessible();
  await neverFrozen();
  console.log(`     screenshots: ${path.join(outDir, 'page-converted.png')}, page-converting-dark.png`);
}

try {
  await openPage();
  const isolated = await page.evaluate(() => self.crossOriginIsolated);
  check(isolated, 'the page is cross-origin isolated, so Stop reaches the filter');
  // Once loaded, the page needs no network: the rest runs offline.
  await page.evaluate(() => scodlPage.ready);
  await page.setOfflineMode(true);

  // Every metafile, through the file input; every download byte for byte.
  // A browser holds back a tab's downloads past about ten (it would ask the
  // user), so each batch of eight and its zip has a tab of its own.
  for (let from = 0; from < metafiles.length; from += 8) {
    const batch = metafiles.slice(from, from + 8);
    if (from > 0) await openPage();
    const jobs = await give(batch);
    for (const [i, f] of batch.entries()) {
      const j = jobs[i];
      const name = j.saveName || path.basename(f).replace(/\.mf$/, '.scodl');
      const want = nativeOutput(f);
      check(j.state === 'converted', `${path.basename(f)}: converted (${j.lines.split('\n').pop()})`);
      const link = (await page.$$('a.download'))[i];
      // A click of the element itself: the list below moves while the pictures come.
      await link.evaluate((a) => a.click());
      const got = await waitForDownload(name);
      check(sameBytes(got, want), `${name}: the download is the native tool's output, byte for byte (${want.length} bytes)`);
      const p = j.percents;
      check(p.length > 0 && p[p.length - 1] === 100 && p.every((v, k) => k === 0 || v >= p[k - 1]),
        `${path.basename(f)}: progress rises and ends at 100 (${p.length} reports)`);
      check(j.check !== null && j.check.split('\n')[0] === '' && j.listing > 0, `${name}: well formed, listed`);
    }

    // The zip of all of them holds the same bytes.
    fs.rmSync(path.join(downloads, 'scodl-files.zip'), { force: true });
    await page.click('#zip');
    const zip = await waitForDownload('scodl-files.zip');
    check(zip !== null, `the zip of the batch's ${batch.length} SCODL files downloads`);
    if (zip) {
      const zipFile = path.join(work, 'all.zip');
      fs.writeFileSync(zipFile, zip);
      for (const [i, f] of batch.entries()) {
        const name = jobs[i].zipName;
        const inZip = execFileSync('unzip', ['-p', zipFile, name], { maxBuffer: 1 << 30 });
        check(sameBytes(inZip, nativeOutput(f)), `the zip's ${name} is the native output`);
      }
    }
  }
  await openPage();

  // The loss warnings and a file without a header, in the tool's words.
  const damaged = path.join(work, 'damaged.mf');
  fs.writeFileSync(damaged, '{ @TavixMF 0 -100 100 100 -100 @m 0 0 @l x420 299 @l 5 5 @p @zz }\n');
  const headerless = path.join(work, 'headerless.mf');
  fs.writeFileSync(headerless, '@m 0 0 @l 10 10 @p\n');
  const neither = path.join(work, 'notes.txt');
  fs.writeFileSync(neither, 'just some words\n');
  const [d, h, n] = await give([damaged, headerless, neither]);
  const toolLines = (f) => {
    try {
      return execFileSync(scodl, ['convert', path.basename(f), '-o', 'x.scodl'], { cwd: path.dirname(f), stdio: ['ignore', 'pipe', 'pipe'] }).toString();
    } catch (e) {
      return e.stderr.toString();
    }
  };
  check(d.state === 'converted' && d.lines.includes(toolLines(damaged).trim().split('\n')[0]),
    `damaged.mf: the tool's warning line (${d.lines.split('\n')[0]})`);
  check(h.state === 'failed' && h.lines.trim() === toolLines(headerless).trim(),
    `headerless.mf: the tool's reason (${h.lines.trim()})`);
  check(n.state === 'failed' && n.lines.includes('neither a metafile nor a SCODL file'), `notes.txt: ${n.lines.trim()}`);

  // Stop ends a large conversion early, with the tool's words.
  const large = path.join(work, 'large.mf');
  {
    const fd = fs.openSync(large, 'w');
    fs.writeSync(fd, '{ @TavixMF 0 -32767 32767 32767 -32767\n');
    const chunk = [];
    for (let k = 0; k < 20000; k++) chunk.push(`@m ${k % 30000} ${-k % 20000} @l ${(k * 7) % 30000} ${(k * 3) % 30000} @l 5 ${k % 999} @p`);
    const text = chunk.join('\n') + '\n';
    for (let k = 0; k < 100; k++) fs.writeSync(fd, text);
    fs.writeSync(fd, '}\n');
    fs.closeSync(fd);
  }
  const input = await page.$('#files');
  const count = await page.evaluate(() => scodlPage.jobs.length);
  await input.uploadFile(large);
  await page.waitForFunction((k) => scodlPage.jobs.length > k && (scodlPage.jobs[k].percents || []).some((v) => v >= 1), { timeout: 60000 }, count);
  await page.evaluate((k) => scodlPage.jobs[k].stop.click(), count);
  await page.evaluate(() => scodlPage.idle());
  const stopped = await page.evaluate((k) => ({ state: scodlPage.jobs[k].state, lines: scodlPage.jobs[k].lines.textContent, percents: scodlPage.jobs[k].percents }), count);
  check(stopped.state === 'stopped' && stopped.lines.trim() === 'large.mf: not converted: stopped before the end of the metafile'
    && stopped.percents[stopped.percents.length - 1] < 100,
  `Stop: ${stopped.lines.trim()} at ${stopped.percents[stopped.percents.length - 1]} %`);

  // Served without the isolation headers, Stop ends the worker instead,
  // and the next file converts in a new one.
  {
    const plain = await serve(webDir, 0, { isolated: false });
    const other = await browser.newPage();
    other.on('pageerror', (e) => check(false, `no error in the plain page: ${e.message}`));
    await other.goto(`http://127.0.0.1:${plain.address().port}/`, { waitUntil: 'load' });
    await other.waitForFunction(() => window.scodlPage !== undefined);
    await other.evaluate(() => scodlPage.ready);
    await (await other.$('#files')).uploadFile(large, path.join(root, 'examples/triangle.mf'));
    await other.waitForFunction(() => scodlPage.jobs.length === 2 && (scodlPage.jobs[0].percents || []).some((v) => v >= 1), { timeout: 60000 });
    await other.evaluate(() => scodlPage.jobs[0].stop.click());
    await other.evaluate(() => scodlPage.idle());
    const [a, b] = await other.evaluate(() => scodlPage.jobs.map((j) => ({ state: j.state, lines: j.lines.textContent })));
    check(!(await other.evaluate(() => self.crossOriginIsolated)) && a.state === 'stopped' && a.lines.includes('not converted: stopped before the end of the metafile') && b.state === 'converted',
      `without isolation, Stop ends the worker (${a.lines.trim()}) and the next file converts (${b.state})`);
    await other.close();
    plain.close();
  }

  // A hostile SCODL file previews within the budget.
  const hostileMf = path.join(work, 'hostile.mf');
  {
    // Full-frame fills by the thousand, and zigzags that cross the frame.
    const parts = ['{ @TavixMF 0 -32767 32767 32767 -32767\n@xF\n'];
    for (let k = 0; k < 20000; k++) parts.push(`@uF ${k % 256} 0 0 0 "C" 100\n@r 0 0 32000 32000 0 0\n@p\n`);
    for (let k = 0; k < 60; k++) {
      parts.push('@m -32000 0');
      for (let q = 0; q < 4000; q++) parts.push(` @l ${-32000 + q * 16} ${q % 2 ? 32000 : -32000 + k}`);
      parts.push(' @p\n');
    }
    parts.push('}\n');
    fs.writeFileSync(hostileMf, parts.join(''));
  }
  const hostile = path.join(work, 'hostile.scodl');
  native('convert', '-q', hostileMf, '-o', hostile);
  const started = Date.now();
  const [hj] = await give([hostile]);
  const ms = Date.now() - started;
  const paintMs = await page.evaluate(() => Number(document.querySelector('li.selected').dataset.paintMs));
  // The default budget at 1024 pixels: 1.8 s and 100 units a pixel.
  const limit = 1800e6 + 100 * 1024 * 1024;
  check(hj.state === 'shown' && hj.work <= limit, `hostile.scodl: planned ${Math.round(hj.work / 1e6)} M units of ${Math.round(limit / 1e6)} M (${hj.simplified || 'in full'}), shown in ${ms} ms, painted in ${Math.round(paintMs)} ms`);

  // The pictures against `scodl render` at the same size.
  await page.select('#size', '512');
  // The kept SCODL files, the examples' among them (a clone has no others).
  const pictures = fs.readdirSync(path.join(root, 'tests/data')).filter((f) => f.endsWith('.scodl'))
    .map((f) => path.join(root, 'tests/data', f));
  for (const f of pictures) {
    const png = path.join(work, path.basename(f) + '.png');
    native('render', f, '-o', png, '--size', '512');
    await give([f]);
    const diff = await pictureDifference(fs.readFileSync(png));
    check(diff.share <= SHARE_TOLERANCE, `${path.basename(f)}: the picture matches scodl render's within ${SHARE_TOLERANCE * 100} % of pixels (${(diff.share * 100).toFixed(2)} % differ by more than ${PIXEL_TOLERANCE})`);
  }
  await page.select('#size', '1024');
  await give([path.join(root, 'tests/data/shapes.scodl')]);
  // The picture downloads as PNG and as SVG.
  await page.click('#save-png');
  const png = await waitForDownload('shapes.png');
  check(png !== null && png.subarray(1, 4).toString() === 'PNG' && png.readUInt32BE(16) === 1024 && png.readUInt32BE(20) === 1024,
    'the picture downloads as a PNG of 1024 x 1024');
  await page.click('#save-svg');
  const svg = await waitForDownload('shapes.svg');
  const parsed = svg && await page.evaluate((text) => {
    const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
    return { error: doc.querySelector('parsererror') !== null, paths: doc.querySelectorAll('path').length, texts: doc.querySelectorAll('text').length };
  }, svg.toString());
  check(parsed && !parsed.error && parsed.paths > 0 && parsed.texts > 0,
    `the picture downloads as SVG (${parsed ? `${parsed.paths} paths, ${parsed.texts} texts` : 'none'})`);
  await page.screenshot({ path: path.join(outDir, 'page.png'), fullPage: true });
  // A phone's width (isMobile would reload the page, which is offline).
  await page.setViewport({ width: 390, height: 844 });
  await page.screenshot({ path: path.join(outDir, 'page-phone.png'), fullPage: true });
  console.log(`     screenshots: ${path.join(outDir, 'page.png')}, page-phone.png`);

  // Every control has a name that a screen reader says.
  const unnamed = await page.evaluate(() => Array.from(document.querySelectorAll('button, input, select, a, canvas'))
    .filter((e) => !e.hidden && !(e.getAttribute('aria-label') || e.textContent.trim() || (e.labels && e.labels.length)))
    .map((e) => e.outerHTML.slice(0, 80)));
  check(unnamed.length === 0, `every control is labelled${unnamed.length ? ': ' + unnamed.join(', ') : ''}`);

  await keptTool();
  check(outside.length === 0, `no request leaves the page's own files${outside.length ? ': ' + outside.join(', ') : ''}`);
} finally {
  await browser.close();
  server.close();
}
console.log(failures === 0 ? '== the web page passes' : `== ${failures} checks failed`);
process.exit(failures === 0 ? 0 : 1);
