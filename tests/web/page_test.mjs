// The web page in a real browser: Debian's chromium, headless, driven by
// puppeteer-core, the page served from 127.0.0.1. Every metafile is
// converted through the page's own file input and each downloaded SCODL
// file compared with the native tool's; progress, Stop, a file without a
// header, a hostile SCODL file and the pictures against `scodl render`.
// Usage: node tests/web/page_test.mjs WEB_DIR NATIVE_SCODL OUT_DIR [MAKE_DRAWING]
// With make bench's drawing generator, a drawing of each command kind and a
// mix of all of them go through the page too.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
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

async function openPage() {
  page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 1000 });
  page.on('request', (r) => {
    const u = r.url();
    if (!u.startsWith(origin + '/') && !u.startsWith('data:') && !u.startsWith('blob:')) outside.push(u);
  });
  page.on('pageerror', (e) => check(false, `no error in the page: ${e.message}`));
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.goto(origin + '/', { waitUntil: 'load' });
  await page.waitForFunction(() => window.scodlPage !== undefined);
}

// Gives the files to the page's file input and waits until all are done.
async function give(files) {
  for (const f of files) if (!fs.existsSync(f)) throw new Error(`no file ${f} to give the page`);
  const before = await page.evaluate(() => scodlPage.jobs.length);
  const input = await page.$('#files');
  await input.uploadFile(...files);
  await page.waitForFunction((n) => scodlPage.jobs.length >= n, {}, before + files.length);
  await page.evaluate(() => scodlPage.idle());
  return page.evaluate((from) => scodlPage.jobs.slice(from).map((j) => ({
    name: j.name, state: j.state, lines: j.lines.textContent, percents: j.percents || [],
    work: j.inspected && j.inspected.picture ? j.inspected.picture.work : null,
    simplified: j.inspected && j.inspected.picture ? j.inspected.picture.simplified : null,
    check: j.inspected ? j.inspected.check : null, listing: j.inspected ? j.inspected.listing.length : 0,
  })), before);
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
      const name = path.basename(f).replace(/\.mf$/, '.scodl');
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
      for (const f of batch) {
        const name = path.basename(f).replace(/\.mf$/, '.scodl');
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

  check(outside.length === 0, `no request leaves 127.0.0.1${outside.length ? ': ' + outside.join(', ') : ''}`);
} finally {
  await browser.close();
  server.close();
}
console.log(failures === 0 ? '== the web page passes' : `== ${failures} checks failed`);
process.exit(failures === 0 ? 0 : 1);
