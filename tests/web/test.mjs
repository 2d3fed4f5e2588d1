// The browser edition against the native desktop: one session
// (tests/web/session.steps) run on the page in headless Chromium, driven by
// key and mouse events through puppeteer-core, and on the native headless
// desktop through its script driver. The files the page downloads must equal
// the command line's results of the same inputs byte for byte, and the
// canvas at scale 1 must equal the native desktop's screenshot pixel for
// pixel.
//
//   node tests/web/test.mjs   (tests/web/run.sh sets the environment:
//   ORDWELL (the native executable), ORDWELL_WEB (the folder of
//   ordwell.html), ORDWELL_WORK (an empty directory), ORDWELL_SHOT (where
//   the page's last screenshot is copied, optional))
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const ordwell = process.env.ORDWELL;
const web = process.env.ORDWELL_WEB;
const work = process.env.ORDWELL_WORK;
const failures = [];
const fail = (text) => { failures.push(text); console.log('FAIL: ' + text); };
const note = (text) => console.log('web test: ' + text);

// ---- The session's lines
function readSteps(file) {
  return fs.readFileSync(file, 'utf8').split('\n')
    .map((line, i) => ({ line: line.trim(), number: i + 1 }))
    .filter((s) => s.line && !s.line.startsWith('#'))
    .map((s) => {
      const space = s.line.indexOf(' ');
      return { ...s, cmd: space < 0 ? s.line : s.line.slice(0, space), rest: space < 0 ? '' : s.line.slice(space + 1) };
    });
}

// The native script: the browser's lines become what the desktop does for them.
function nativeScript(steps) {
  const out = [];
  for (const s of steps) {
    if (s.cmd === 'pick') out.push('type ' + s.rest, 'key Enter');
    else if (s.cmd === 'drop') out.push('open ' + s.rest);
    else if (s.cmd === 'box' || s.cmd === 'saved') continue;
    else if (s.cmd === 'screenshot') out.push('screenshot native-' + s.rest);
    else out.push(s.line);
  }
  return out.join('\n') + '\n';
}

// ---- Fixtures: a PCX and a PNG made by our own writers from PGM frames.
function pgm(width, height, value) {
  const head = Buffer.from(`P5 ${width} ${height} 255\n`);
  const body = Buffer.alloc(width * height);
  for (let y = 0; y < height; ++y) for (let x = 0; x < width; ++x) body[y * width + x] = value(x, y) & 255;
  return Buffer.concat([head, body]);
}

function run(args, options = {}) {
  const r = spawnSync(args[0], args.slice(1), { cwd: work, encoding: 'utf8', ...options });
  if (r.status !== 0) throw new Error(`${args.join(' ')} exited ${r.status}: ${r.stderr}`);
  return r.stdout;
}

function makeFixtures() {
  // A gradient with a bright bar, so a rotation's direction shows; rings,
  // whose edges Sobel draws.
  fs.writeFileSync(path.join(work, 'a.pgm'), pgm(160, 120, (x, y) => (x < 20 ? 250 : x + y)));
  fs.writeFileSync(path.join(work, 'b.pgm'), pgm(200, 150, (x, y) => (Math.hypot(x - 100, y - 75) / 12 & 1 ? 40 : 200)));
  run([ordwell, 'convert', 'a.pgm', 'a.pcx']);
  run([ordwell, 'convert', 'b.pgm', 'b.png']);
  run([ordwell, 'rotate-left', 'a.pcx', 'want-rot.pcx']);
  run([ordwell, 'filter', 'b.png', 'want-sob.png', 'sobel']);
}

// ---- The native desktop
function runNative(steps) {
  const dir = path.join(work, 'native');
  fs.mkdirSync(dir);
  for (const f of ['a.pcx', 'b.png']) fs.copyFileSync(path.join(work, f), path.join(dir, f));
  fs.copyFileSync(path.join(here, '../../oxl.ini'), path.join(dir, 'oxl.ini'));
  fs.writeFileSync(path.join(dir, 'session.script'), nativeScript(steps));
  const r = spawnSync(ordwell, ['--headless', '--script', 'session.script'],
    { cwd: dir, encoding: 'utf8', env: { ...process.env, HOME: dir, XDG_CONFIG_HOME: path.join(dir, '.config') } });
  if (r.status !== 0) fail(`the native session exited ${r.status}: ${r.stderr}`);
  return dir;
}

function sameBytes(a, b, what) {
  if (!fs.existsSync(a)) return fail(`${what}: ${a} was not written`);
  if (!fs.readFileSync(a).equals(fs.readFileSync(b))) return fail(`${what}: ${a} differs from ${b}`);
  note(`${what}: byte for byte the command line's`);
}

// Pixel comparison of two PNG files by Pillow (the tests' PNG reader).
function samePixels(a, b, what) {
  const r = spawnSync('/usr/bin/python3', ['-c', `
import sys
from PIL import Image
a, b = (Image.open(p).convert('RGB') for p in sys.argv[1:3])
if a.size != b.size:
    print(f'sizes differ: {a.size} and {b.size}'); sys.exit(1)
pa, pb = a.load(), b.load()
diff = [(x, y) for y in range(a.size[1]) for x in range(a.size[0]) if pa[x, y] != pb[x, y]]
if diff:
    x, y = diff[0]
    print(f'{len(diff)} pixels differ, the first at {x},{y}: {pa[x, y]} and {pb[x, y]}'); sys.exit(1)
`, a, b], { encoding: 'utf8' });
  if (r.status !== 0) return fail(`${what}: ${(r.stdout + r.stderr).trim()}`);
  note(`${what}: pixel for pixel the native desktop's`);
}

// ---- The page
function serve(root) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    if (name === '/favicon.ico') {  // the page has none: no error line for it
      res.writeHead(204);
      return res.end();
    }
    const file = path.join(root, path.normalize(name === '/' ? '/ordwell.html' : name));
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The desktop has drawn its first frame: the canvas, black until then,
// holds the screen's middle (the About box over the desktop).
function drawn(c) {
  if (!c.width) return false;
  const d = c.getContext('2d').getImageData(c.width >> 1, c.height >> 1, 1, 1).data;
  return d[0] + d[1] + d[2] > 0;
}

// Script key names to the browser's.
const keyNames = {
  Enter: 'Enter', Return: 'Enter', Escape: 'Escape', Esc: 'Escape', Tab: 'Tab', Delete: 'Delete',
  Backspace: 'Backspace', Left: 'ArrowLeft', Right: 'ArrowRight', Up: 'ArrowUp', Down: 'ArrowDown',
  Home: 'Home', End: 'End', PageUp: 'PageUp', PageDown: 'PageDown', Space: ' ', Plus: '+', Minus: '-',
};
const modifierNames = { ctrl: 'Control', shift: 'Shift', alt: 'Alt' };

async function pressKey(page, name) {
  const parts = name.split('+').filter(Boolean);
  const key = parts.pop();
  const mods = parts.map((m) => modifierNames[m.toLowerCase()]);
  if (mods.includes(undefined)) throw new Error('unknown key ' + name);
  for (const m of mods) await page.keyboard.down(m);
  await page.keyboard.press(keyNames[key] || (key.length === 1 && mods.length ? key.toLowerCase() : key));
  for (const m of mods.reverse()) await page.keyboard.up(m);
}

// The page has taken in every event and drawn what they caused, as a
// native script line waits until nothing is pending: the canvas back end's
// queue is empty and the desktop waits for input with every message handled
// and every paint presented (its `waiting`), seen on three looks a frame
// apart, since a wait may end only to take a timer's message.
async function settle(page) {
  await page.waitForFunction(() => {
    const c = Module.ordwellCanvas;
    const idle = c && c.queue.length === 0 && c.waiting;
    window.__idleLooks = idle ? (window.__idleLooks || 0) + 1 : 0;
    return window.__idleLooks >= 3;
  }, { polling: 'raf', timeout: 30000 });
  await page.evaluate(() => { window.__idleLooks = 0; });
}

async function runPage(steps) {
  const require = createRequire(path.join(web, 'node_modules', 'x.js'));
  const puppeteer = require('puppeteer-core');
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads);
  const server = await serve(path.resolve(web));
  const address = `http://127.0.0.1:${server.address().port}/ordwell.html`;
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    // CI runs as root, where Chromium's sandbox cannot start.
    args: ['--no-sandbox', '--disable-gpu', '--force-color-profile=srgb', '--disable-dev-shm-usage'],
    defaultViewport: { width: 1280, height: 1024, deviceScaleFactor: 1 },
  });
  try {
    const page = await browser.newPage();
    page.on('pageerror', (e) => fail('the page threw: ' + e.message));
    page.on('console', (m) => { if (m.type() === 'error' || process.env.ORDWELL_WEB_CONSOLE) console.log('page console: ' + m.text()); });
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
    const arrived = new Map();
    cdp.on('Browser.downloadWillBegin', (e) => arrived.set(e.guid, { name: e.suggestedFilename, done: false }));
    cdp.on('Browser.downloadProgress', (e) => { if (e.state === 'completed' && arrived.has(e.guid)) arrived.get(e.guid).done = true; });

    const started = Date.now();
    await page.goto(address, { waitUntil: 'load' });
    const canvas = await page.waitForSelector('canvas', { timeout: 30000 });
    await page.waitForFunction(drawn, { timeout: 30000 }, canvas);
    note(`the page loaded and drew in ${Date.now() - started} ms`);
    const box = await canvas.boundingBox();
    const size = await page.evaluate((c) => [c.width, c.height], canvas);
    if (box.width !== size[0] || box.height !== size[1]) fail(`the canvas is not at scale 1: ${size} shown as ${box.width}x${box.height}`);
    await settle(page);

    const at = (x, y) => [box.x + Number(x), box.y + Number(y)];
    for (let i = 0; i < steps.length; ++i) {
      const s = steps[i];
      const next = steps[i + 1];
      // The picker opens during this line: it is caught as it opens.
      const chooser = next && next.cmd === 'pick' ? page.waitForFileChooser({ timeout: 15000 }) : null;
      const v = s.rest.split(/\s+/);
      switch (s.cmd) {
      case 'key': await pressKey(page, s.rest); break;
      case 'type': await page.keyboard.type(s.rest); break;
      case 'move': await page.mouse.move(...at(v[0], v[1])); break;
      case 'click': await page.mouse.click(...at(v[0], v[1])); break;
      case 'dblclick': await page.mouse.click(...at(v[0], v[1]), { clickCount: 2 }); break;
      case 'drag':
        await page.mouse.move(...at(v[0], v[1]));
        await page.mouse.down();
        await page.mouse.move(...at(v[2], v[3]), { steps: 8 });
        await page.mouse.up();
        break;
      case 'box': await pressKey(page, 'Enter'); break;
      case 'pick': break;  // answered below, with the line that opened it
      case 'drop': {
        const bytes = fs.readFileSync(path.join(work, s.rest)).toString('base64');
        await page.evaluate((c, name, data) => {
          const raw = Uint8Array.from(atob(data), (ch) => ch.charCodeAt(0));
          const dt = new DataTransfer();
          dt.items.add(new File([raw], name));
          c.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
        }, canvas, s.rest, bytes);
        break;
      }
      case 'saved': {
        const deadline = Date.now() + 15000;
        const got = () => [...arrived.values()].some((d) => d.name === s.rest && d.done);
        while (!got() && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
        if (!got()) fail(`line ${s.number}: no download of ${s.rest} arrived`);
        break;
      }
      case 'screenshot': {
        await settle(page);
        await canvas.screenshot({ path: path.join(work, 'page-' + s.rest) });
        break;
      }
      default: throw new Error(`line ${s.number}: no page equivalent for "${s.line}"`);
      }
      if (chooser) {
        const c = await chooser.catch(() => null);
        // Without it the desktop waits for the picker's answer for ever.
        if (!c) throw new Error(`line ${next.number}: the browser's file picker did not open`);
        await c.accept([path.join(work, next.rest)]);
      }
      await settle(page);
    }
    await checkStorage(page);
    await checkLacking(browser, address);
    return downloads;
  } finally {
    await browser.close();
    server.close();
  }
}

// The keys of the browser's storage of the home directory (IDBFS keeps one
// database per mount point, one record per path).
function storedPaths(page) {
  return page.evaluate(() => new Promise((done) => {
    const open = indexedDB.open('/home/web_user');
    open.onerror = () => done([]);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) return done([]);
      const keys = db.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
      keys.onsuccess = () => { done(keys.result.map(String)); db.close(); };
      keys.onerror = () => done([]);
    };
  }));
}

// What the session changed is in the browser's storage, and a second start
// reads it back: the settings file, the pickers' directory and the files.
async function checkStorage(page) {
  const want = ['/home/web_user/.config/ordwell/oxl.ini', '/home/web_user/.config/ordwell/directory',
    '/home/web_user/a.pcx', '/home/web_user/b.png', '/home/web_user/rot.pcx', '/home/web_user/sob.png'];
  const missing = async () => { const have = await storedPaths(page); return want.filter((p) => !have.includes(p)); };
  let gone = await missing();
  for (let i = 0; i < 100 && gone.length; ++i) {
    await new Promise((r) => setTimeout(r, 50));
    gone = await missing();
  }
  if (gone.length) fail('not in the browser storage after the session: ' + gone.join(' '));
  else note('the settings file, the pickers\' directory and the files are in the browser storage');
  // Every picker of the session ended in the home directory.
  const directory = await storedText(page, '/home/web_user/.config/ordwell/directory');
  if (directory !== '/home/web_user\n') fail(`the pickers' directory is kept as "${directory}"`);
  // A settings file given to the page's file input while no Open waits is
  // kept as the settings, not opened.
  const settings = 'header=0\npixelsize=8\npixelshift=8\nimagewidth=64\nimageheight=48\n';
  fs.writeFileSync(path.join(work, 'oxl.ini'), settings);
  const input = await page.$('#ordwell-file');
  await input.uploadFile(path.join(work, 'oxl.ini'));
  const kept = () => storedText(page, '/home/web_user/.config/ordwell/oxl.ini');
  for (let i = 0; i < 100 && (await kept()) !== settings; ++i) await new Promise((r) => setTimeout(r, 50));
  if ((await kept()) !== settings) fail('a settings file given to the page is not the kept settings file');
  if ((await storedPaths(page)).includes('/home/web_user/oxl.ini')) fail('a settings file given to the page was kept as a file to open');
  await page.reload({ waitUntil: 'load' });
  await page.waitForSelector('canvas');
  gone = await missing();
  if (gone.length) fail('gone from the browser storage after a second start: ' + gone.join(' '));
  if ((await kept()) !== settings) fail('the settings file given to the page is gone after a second start');
}

// The text of one stored file ('' when there is none).
function storedText(page, key) {
  return page.evaluate((key) => new Promise((done) => {
    const open = indexedDB.open('/home/web_user');
    open.onerror = () => done('');
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) return done('');
      const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get(key);
      get.onsuccess = () => {
        const c = get.result && get.result.contents;
        done(c ? new TextDecoder().decode(c) : '');
        db.close();
      };
      get.onerror = () => done('');
    };
  }), key);
}

// A browser without IndexedDB: the page says so, and the desktop still starts.
async function checkLacking(browser, address) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.evaluateOnNewDocument(() => { Object.defineProperty(window, 'indexedDB', { value: undefined }); });
    page.on('pageerror', (e) => fail('the page without IndexedDB threw: ' + e.message));
    await page.goto(address, { waitUntil: 'load' });
    const canvas = await page.waitForSelector('canvas');
    await page.waitForFunction(drawn, { timeout: 30000 }, canvas)
      .catch(() => fail('the desktop did not start without IndexedDB'));
    const lines = await page.evaluate(() => document.body.innerText.split('\n').filter((l) => /IndexedDB/.test(l)));
    if (lines.length !== 1) fail(`without IndexedDB the page should say so once, not ${lines.length} times: ${lines.join(' | ')}`);
    else note(`without IndexedDB the page says: ${lines[0]}`);
  } finally {
    await context.close();
  }
}

// ---- The run
const steps = readSteps(path.join(here, 'session.steps'));
makeFixtures();
const native = runNative(steps);
sameBytes(path.join(native, 'rot.pcx'), path.join(work, 'want-rot.pcx'), 'native Rotate Left saved as PCX');
sameBytes(path.join(native, 'sob.png'), path.join(work, 'want-sob.png'), 'native Sobel saved as PNG');
if (web) {
  const downloads = await runPage(steps);
  sameBytes(path.join(downloads, 'rot.pcx'), path.join(work, 'want-rot.pcx'), 'page Rotate Left downloaded as PCX');
  sameBytes(path.join(downloads, 'sob.png'), path.join(work, 'want-sob.png'), 'page Sobel downloaded as PNG');
  for (const s of steps.filter((x) => x.cmd === 'screenshot')) {
    samePixels(path.join(work, 'page-' + s.rest), path.join(native, 'native-' + s.rest), `page screenshot ${s.rest}`);
    if (process.env.ORDWELL_SHOT) fs.copyFileSync(path.join(work, 'page-' + s.rest), process.env.ORDWELL_SHOT);
  }
}
if (failures.length) {
  console.log(`web test: ${failures.length} failed`);
  process.exit(1);
}
console.log('web test: passed');
