// Makes the page's files in the build folder beside the module
// (scodl.js, scodl.wasm): the page's own files, the zip writer with
// client-zip before it, the icons as PNG, the service worker with the
// build's name and files, and scodl-filter.html, the whole page in one
// file that works from disk: styles and scripts inline under a
// Content-Security-Policy of their hashes, the workers' scripts (the
// module's WebAssembly in base64 among them) started from Blob URLs.
// Usage: node web/build_page.mjs PAGE_DIR BUILD_DIR CLIENT_ZIP_JS
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const [pageDir, outDir, clientZip] = process.argv.slice(2);
if (!clientZip) {
  console.error('usage: node web/build_page.mjs PAGE_DIR BUILD_DIR CLIENT_ZIP_JS');
  process.exit(2);
}
const read = (dir, name) => fs.readFileSync(path.join(dir, name));
const text = (dir, name) => read(dir, name).toString('utf8');
const write = (name, data) => fs.writeFileSync(path.join(outDir, name), data);

function fail(why) {
  console.error(`build_page: ${why}`);
  process.exit(1);
}

// Replaces the one place `from` stands in `s`.
function replaceOnce(s, from, to, what) {
  const at = s.indexOf(from);
  if (at < 0 || s.indexOf(from, at + 1) >= 0) fail(`${what}: "${from}" is not in the page once`);
  return s.slice(0, at) + (typeof to === 'function' ? to() : to) + s.slice(at + from.length);
}

for (const f of ['index.html', 'page.css', 'page.js', 'worker.js', 'painter.js', 'paint_worker.js',
  'manifest.webmanifest', 'icon.svg']) {
  fs.copyFileSync(path.join(pageDir, f), path.join(outDir, f));
}

// client-zip's own build for a worker is one function, downloadZip, in a
// plain script: it goes first, under its licence's notice.
const { version } = JSON.parse(fs.readFileSync(path.join(path.dirname(clientZip), 'package.json'), 'utf8'));
const licence = `/*! client-zip ${version} (npm), MIT licence, Copyright 2020 David Junger */\n`;
const zip = licence + fs.readFileSync(clientZip, 'utf8').trim() + '\n' + text(pageDir, 'zip.js');
write('zip.js', zip);

// The icon's shapes, as icon.svg draws them on 512 units, at `side` pixels,
// each pixel the share of 4 x 4 samples that each shape covers.
function icon(side) {
  const background = [0x1d, 0x4f, 0x9f];
  const frame = [0xff, 0xff, 0xff];
  const triangle = [0xff, 0xb3, 0x00];
  const inFrame = (x, y) => x >= 96 && x < 416 && y >= 96 && y < 416 && !(x >= 120 && x < 392 && y >= 120 && y < 392);
  const edge = (ax, ay, bx, by, x, y) => (bx - ax) * (y - ay) - (by - ay) * (x - ax);
  const inTriangle = (x, y) => {
    const a = edge(160, 360, 256, 152, x, y);
    const b = edge(256, 152, 352, 360, x, y);
    const c = edge(352, 360, 160, 360, x, y);
    return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
  };
  const n = 4;
  const rows = Buffer.alloc(side * (1 + side * 4));
  for (let py = 0; py < side; py++) {
    rows[py * (1 + side * 4)] = 0; // no filter
    for (let px = 0; px < side; px++) {
      let f = 0;
      let t = 0;
      for (let i = 0; i < n; i++) {
        for (let j = 0; j < n; j++) {
          const x = (px + (i + 0.5) / n) * 512 / side;
          const y = (py + (j + 0.5) / n) * 512 / side;
          if (inTriangle(x, y)) t++;
          else if (inFrame(x, y)) f++;
        }
      }
      const at = py * (1 + side * 4) + 1 + px * 4;
      for (let c = 0; c < 3; c++) {
        rows[at + c] = Math.round((background[c] * (n * n - f - t) + frame[c] * f + triangle[c] * t) / (n * n));
      }
      rows[at + 3] = 255;
    }
  }
  return pngFile(side, side, rows);
}

const crcTable = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}
function pngFile(width, height, rows) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bits a channel
  header[9] = 6; // RGBA
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}
write('icon-192.png', icon(192));
write('icon-512.png', icon(512));

// The page in one file.
const sha256 = (s) => `'sha256-${crypto.createHash('sha256').update(s, 'utf8').digest('base64')}'`;
function inlineSafe(s, tag, what) {
  if (s.toLowerCase().includes(`</${tag}`)) fail(`${what} holds "</${tag}", which would end it inline`);
  return s;
}
const workerSources = {
  'worker.js': `self.SCODL_WASM = "${read(outDir, 'scodl.wasm').toString('base64')}";\n` +
    text(outDir, 'scodl.js') + '\n' + text(pageDir, 'worker.js'),
  'paint_worker.js': text(pageDir, 'painter.js') + '\n' + text(pageDir, 'paint_worker.js'),
};
// As JSON inside a script, with every "<" escaped, so that nothing in the
// sources can end the script.
const sources = `self.SCODL_WORKER_SOURCES = ${JSON.stringify(workerSources).replace(/</g, '\\u003c')};`;
const css = inlineSafe(text(pageDir, 'page.css'), 'style', 'page.css');
const zipScript = inlineSafe(zip, 'script', 'zip.js');
const pageScript = inlineSafe(text(pageDir, 'page.js'), 'script', 'page.js');
const policy = ["default-src 'none'", `script-src ${sha256(zipScript)} ${sha256(sources)} ${sha256(pageScript)} 'wasm-unsafe-eval'`,
  `style-src ${sha256(css)}`, 'img-src data: blob:', 'worker-src blob:', 'connect-src data: blob:',
  "base-uri 'none'", "form-action 'none'"].join('; ');
let one = text(pageDir, 'index.html');
one = one.replace(/<meta http-equiv="Content-Security-Policy" content="[^"]*">/, () => `<meta http-equiv="Content-Security-Policy" content="${policy}">`);
if (!one.includes(policy)) fail('index.html has no Content-Security-Policy to replace');
one = replaceOnce(one, '<link rel="icon" href="icon.svg" type="image/svg+xml">',
  `<link rel="icon" href="data:image/svg+xml;base64,${read(pageDir, 'icon.svg').toString('base64')}" type="image/svg+xml">`, 'the icon');
one = replaceOnce(one, '<link rel="manifest" href="manifest.webmanifest">\n', '', 'the manifest');
one = replaceOnce(one, '<link rel="stylesheet" href="page.css">', () => `<style>${css}</style>`, 'the styles');
one = replaceOnce(one, '<script src="zip.js"></script>', () => `<script>${zipScript}</script>`, 'zip.js');
one = replaceOnce(one, '<script src="page.js"></script>', () => `<script>${sources}</script>\n<script>${pageScript}</script>`, 'page.js');
write('scodl-filter.html', one);

// The service worker keeps every file the served page uses, and the page
// in one file for its download link; its build's name is their hash.
const kept = ['index.html', 'page.css', 'zip.js', 'page.js', 'worker.js', 'scodl.js', 'scodl.wasm', 'painter.js',
  'paint_worker.js', 'manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png', 'scodl-filter.html'];
const hash = crypto.createHash('sha256');
for (const f of kept) hash.update(read(outDir, f));
let sw = text(pageDir, 'sw.js');
sw = replaceOnce(sw, "'scodl-filter-@BUILD@'", `'scodl-filter-${hash.digest('hex').slice(0, 16)}'`, 'sw.js');
sw = replaceOnce(sw, "['@FILES@']", JSON.stringify(kept), 'sw.js');
write('sw.js', sw);
