// The web page's conversion speed against the native tool's on the same
// metafiles: the page's time is the worker's, around the filter's run
// (the file already in the module's file system); the native tool's is the
// whole command writing its output to a file. Best of ROUNDS each, taken
// in turn. Usage: node bench/web_speed.mjs WEB_DIR NATIVE_SCODL FILE.mf ...
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { serve } from '../web/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../tests/web/package.json'));
const puppeteer = require('puppeteer-core');
const [webDir, scodl, ...files] = process.argv.slice(2);
const rounds = Number(process.env.ROUNDS || 3);
const out = path.join(os.tmpdir(), `scodl-web-speed-${process.pid}.scodl`);

const server = await serve(webDir);
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
});
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => window.scodlPage !== undefined);
  await page.evaluate(() => scodlPage.ready);
  for (const f of files) {
    let web = Infinity;
    let native = Infinity;
    for (let r = 0; r < rounds; r++) {
      const t0 = process.hrtime.bigint();
      execFileSync(scodl, ['convert', '-q', f, '-o', out]);
      native = Math.min(native, Number(process.hrtime.bigint() - t0) / 1e6);
      const before = await page.evaluate(() => scodlPage.jobs.length);
      await (await page.$('#files')).uploadFile(f);
      await page.waitForFunction((n) => scodlPage.jobs.length > n, {}, before);
      await page.evaluate(() => scodlPage.idle());
      const ms = await page.evaluate((n) => scodlPage.jobs[n].ms, before);
      web = Math.min(web, ms);
    }
    const mb = fs.statSync(f).size / 1e6;
    console.log(`== ${path.basename(f)}: the page ${web.toFixed(0)} ms (${(mb / web * 1000).toFixed(0)} MB/s), ` +
      `native ${native.toFixed(0)} ms (${(mb / native * 1000).toFixed(0)} MB/s): the page at ${(native / web).toFixed(2)} of native speed`);
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(out, { force: true });
}
