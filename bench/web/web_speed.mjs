// The page's side of bench/web_speed.sh, in headless Chromium:
//   node bench/web/web_speed.mjs WEB SPEEDPAGE
// WEB: the folder of ordwell.html (puppeteer-core in WEB/node_modules);
// SPEEDPAGE: web_speed.html, the page build of bench/web/web_speed.cpp.
// Prints the page load to the first frame of the desktop (from the start of
// the navigation until the canvas first shows the desktop; the median of
// five loads, each in a fresh browser profile, so nothing is cached), then
// the lines web_speed.cpp prints in its page.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';

const [web, speedPage] = process.argv.slice(2).map((p) => path.resolve(p));
const require = createRequire(path.join(web, 'node_modules', 'x.js'));
const puppeteer = require('puppeteer-core');

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
function serve(roots) {
  const server = http.createServer((req, res) => {
    const name = path.normalize(decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname));
    for (const root of roots) {
      const file = path.join(root, name);
      if (file.startsWith(root) && fs.existsSync(file) && fs.statSync(file).isFile()) {
        res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
        return fs.createReadStream(file).pipe(res);
      }
    }
    res.writeHead(404);
    res.end();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const launch = () => puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
  defaultViewport: { width: 1280, height: 1024 },
});

// Milliseconds from the navigation's start to the first frame whose canvas
// shows the desktop (its middle no longer black), measured inside the page.
async function firstFrame(url) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      const look = () => {
        const c = document.querySelector('canvas');
        const g = c && c.width ? c.getContext('2d') : null;
        if (g) {
          // Black until the desktop draws.
          const d = g.getImageData(c.width >> 1, c.height >> 1, 1, 1).data;
          if (d[0] + d[1] + d[2]) { window.__firstFrame = performance.now(); return; }
        }
        requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.__firstFrame !== undefined, { timeout: 30000 });
    return await page.evaluate(() => window.__firstFrame);
  } finally {
    await browser.close();
  }
}

const server = await serve([web, path.dirname(speedPage)]);
const base = `http://127.0.0.1:${server.address().port}`;
try {
  const loads = [];
  for (let i = 0; i < 5; ++i) loads.push(await firstFrame(`${base}/ordwell.html`));
  loads.sort((a, b) => a - b);
  console.log(`first_frame_ms ${loads[2].toFixed(0)} (loads: ${loads.map((t) => t.toFixed(0)).join(' ')})`);

  const browser = await launch();
  try {
    const page = await browser.newPage();
    const lines = [];
    page.on('console', (m) => lines.push(m.text()));
    await page.goto(`${base}/${path.basename(speedPage)}`, { waitUntil: 'load' });
    const deadline = Date.now() + 120000;
    while (!lines.some((l) => l.startsWith('png_bytes')) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
    for (const l of lines) if (/^[a-z_0-9]+ [0-9.]+$/.test(l)) console.log(l);
  } finally {
    await browser.close();
  }
} finally {
  server.close();
}
