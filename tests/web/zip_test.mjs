// The page's zip writer (build-web/zip.js: client-zip and the page's
// Zip.stream and Zip.make around it) run by node, and its archives read by
// UnZip: names with folders and in UTF-8, each entry's date, the bytes; and
// past 4 GiB, 17 entries of the largest file the page takes, whose offsets
// need the ZIP64 records, read back from the archive's end and by zipinfo.
// Usage: node tests/web/zip_test.mjs WEB_DIR OUT_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';

const [webDir, outDir] = process.argv.slice(2).map((p) => path.resolve(p));
if (!outDir) {
  console.error('usage: node tests/web/zip_test.mjs WEB_DIR OUT_DIR');
  process.exit(2);
}
fs.rmSync(outDir, { recursive: true, force: true });
fs.mkdirSync(outDir, { recursive: true });
vm.runInThisContext(fs.readFileSync(path.join(webDir, 'zip.js'), 'utf8') + '\nglobalThis.Zip = Zip;');

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
}

const table = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = table[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// zipinfo's lines: name, size and date (yyyymmdd.hhmmss, local time).
function zipinfo(file) {
  return execFileSync('zipinfo', ['-T', file], { maxBuffer: 1 << 26 }).toString().split('\n')
    .filter((l) => /^[-d]/.test(l)).map((l) => {
      const f = l.trim().split(/\s+/);
      return { size: Number(f[3]), date: f[6], name: f.slice(7).join(' ') };
    });
}

// Small files: their names, dates and bytes as UnZip reads them.
{
  const date = new Date(2024, 1, 29, 13, 45, 58);
  const files = [
    { name: 'a/same.scodl', bytes: new Uint8Array([248, 0, 1, 2, 3]), date },
    { name: 'b/same.scodl', bytes: new Blob([new Uint8Array([128, 0])]), date },
    { name: 'Zeichnung für Ö.scodl', bytes: new Uint8Array(70000).map((_, i) => i * 7), date },
  ];
  const file = path.join(outDir, 'small.zip');
  fs.writeFileSync(file, new Uint8Array(await (await Zip.make(files)).arrayBuffer()));
  const entries = zipinfo(file);
  check(entries.map((e) => e.name).join('|') === files.map((f) => f.name).join('|'), `the names, folders and UTF-8 kept: ${entries.map((e) => e.name).join(', ')}`);
  check(entries.every((e) => e.date === '20240229.134558'), `each entry dated as given (${entries.map((e) => e.date).join(', ')})`);
  execFileSync('unzip', ['-tq', file]);
  const third = execFileSync('unzip', ['-p', file, files[2].name], { maxBuffer: 1 << 26 });
  check(Buffer.compare(third, Buffer.from(files[2].bytes)) === 0 && entries[1].size === 2, 'the bytes, as given, and every CRC sound (unzip -t)');
}

// Past 4 GiB: the archive is read as it is written, its end kept.
{
  const size = 256 * 1024 * 1024;
  const count = 17;
  const data = new Uint8Array(size).map((_, i) => (i * 131) >>> 3);
  const blob = new Blob([data]);
  const crc = crc32(data);
  const date = new Date(2025, 0, 2, 3, 4, 6);
  const files = Array.from({ length: count }, (_, k) => ({ name: `part ${k + 1}.scodl`, bytes: blob, date }));
  const file = path.join(outDir, 'large.zip');
  const fd = fs.openSync(file, 'w');
  let total = 0;
  let tail = Buffer.alloc(0);
  for await (const piece of Zip.stream(files)) {
    fs.writeSync(fd, piece);
    total += piece.length;
    tail = Buffer.concat([tail, Buffer.from(piece)]).subarray(-65536);
  }
  fs.closeSync(fd);
  const tailAt = total - tail.length;
  // The end record, the ZIP64 locator before it, and the ZIP64 end record.
  const end = tail.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  const locator = end - 20;
  const end64At = Number(tail.readBigUInt64LE(locator + 8));
  const end64 = end64At - tailAt;
  const ok64 = tail.readUInt32LE(locator) === 0x07064b50 && end64 >= 0 && tail.readUInt32LE(end64) === 0x06064b50;
  check(total > 4 * 1024 ** 3 && ok64 && Number(tail.readBigUInt64LE(end64 + 32)) === count,
    `${count} entries of ${size} bytes, ${total} bytes in all: a ZIP64 end record for ${ok64 ? Number(tail.readBigUInt64LE(end64 + 32)) : 0} entries`);
  // Each entry in the central directory: its size, CRC and offset, the
  // offset in a ZIP64 field where it passes 32 bits.
  let at = Number(tail.readBigUInt64LE(end64 + 48)) - tailAt;
  const offsets = [];
  let sound = true;
  for (let k = 0; k < count; k++) {
    if (tail.readUInt32LE(at) !== 0x02014b50) {
      sound = false;
      break;
    }
    const nameLength = tail.readUInt16LE(at + 28);
    const extraLength = tail.readUInt16LE(at + 30);
    const commentLength = tail.readUInt16LE(at + 32);
    let offset = tail.readUInt32LE(at + 42);
    let compressed = tail.readUInt32LE(at + 20);
    let plain = tail.readUInt32LE(at + 24);
    for (let e = at + 46 + nameLength; e < at + 46 + nameLength + extraLength;) {
      const id = tail.readUInt16LE(e);
      const n = tail.readUInt16LE(e + 2);
      if (id === 1) {
        let q = e + 4;
        if (plain === 0xffffffff) { plain = Number(tail.readBigUInt64LE(q)); q += 8; }
        if (compressed === 0xffffffff) { compressed = Number(tail.readBigUInt64LE(q)); q += 8; }
        if (offset === 0xffffffff) offset = Number(tail.readBigUInt64LE(q));
      }
      e += 4 + n;
    }
    sound = sound && tail.readUInt32LE(at + 16) === crc && plain === size && compressed === size;
    offsets.push(offset);
    at += 46 + nameLength + extraLength + commentLength;
  }
  // Each entry begins after the one before, its header and its bytes.
  const follows = offsets.every((o, k) => k === 0 ? o === 0 : o - offsets[k - 1] > size && o - offsets[k - 1] < size + 256);
  check(sound && offsets.length === count && follows && offsets[count - 1] > 2 ** 32,
    `each entry's size and CRC, and offsets past 4 GiB (the last at ${offsets[count - 1]})`);
  const listed = zipinfo(file);
  check(listed.length === count && listed.every((e) => e.size === size && e.date === '20250102.030406') && listed[count - 1].name === `part ${count}.scodl`,
    `zipinfo reads all ${listed.length} entries, their sizes and dates`);
  fs.rmSync(file);
}

console.log(failures === 0 ? '== the zip passes' : `== ${failures} checks failed`);
process.exit(failures === 0 ? 0 : 1);
