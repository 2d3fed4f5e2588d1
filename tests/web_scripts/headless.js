// Runs the browser edition's program (build/web/ordwell.js) under node as
// the native executable runs: the same arguments (a headless desktop with
// its script), in the same directory, with the same HOME, writing the same
// files and standard output, ending with the same status.
//   node headless.js WEB_DIR WORK_DIR ARG...
// WORK_DIR's regular files are copied into the program's file system at
// the same path before it starts, and what it holds there is written back
// when the program ends, without what it removed (as the page's storage
// keeps a browser's files); the fonts and default settings come from
// ordwell.data.
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const [web, work, ...args] = process.argv.slice(2);
const dir = fs.realpathSync(work);

function copyIn(real, virtual) {
  FS.mkdirTree(virtual);
  for (const name of fs.readdirSync(real)) {
    const from = path.join(real, name), to = virtual + '/' + name;
    const st = fs.statSync(from);
    if (st.isDirectory()) copyIn(from, to);
    else if (st.isFile()) FS.writeFile(to, fs.readFileSync(from));
  }
}

// The program's directory written back: its files, and none it removed.
function copyOut(virtual, real) {
  fs.mkdirSync(real, {recursive: true});
  for (const name of fs.readdirSync(real)) {
    let there = true;
    try { FS.lstat(virtual + '/' + name); } catch (e) { there = false; }
    if (!there) fs.rmSync(path.join(real, name), {recursive: true, force: true});
  }
  for (const name of FS.readdir(virtual)) {
    if (name === '.' || name === '..') continue;
    const from = virtual + '/' + name, to = path.join(real, name);
    const mode = FS.stat(from).mode;
    if (FS.isDir(mode)) copyOut(from, to);
    else if (FS.isFile(mode)) fs.writeFileSync(to, FS.readFile(from));
  }
}

globalThis.Module = {
  arguments: args,
  preRun: [() => {
    copyIn(dir, dir);
    ENV.HOME = dir;
    ENV.XDG_CONFIG_HOME = dir + '/.config';
  }],
  // Last before main, after anything the page's own start-up sets.
  onRuntimeInitialized: () => {
    // The native build tree has no installed default settings file: a
    // session without an oxl.ini of its own finds none here either.
    try { FS.unlink('/usr/share/ordwell/oxl.ini'); } catch (e) {}
    // A saved file stays where it was written: there is no page to hand
    // it to as a download.
    if (typeof OrdwellFiles !== 'undefined') OrdwellFiles.download = () => {};
    FS.chdir(dir);
  },
  onExit: () => copyOut(dir, dir),
  print: (text) => process.stdout.write(text + '\n'),
  printErr: (text) => process.stderr.write(text + '\n'),
  locateFile: (name) => path.join(web, name),
};
// ordwell.js is a page's script: run at the top level, where its
// declarations are globals, as in a browser.
globalThis.require = require;
globalThis.__dirname = web;
globalThis.__filename = path.join(web, 'ordwell.js');
vm.runInThisContext(fs.readFileSync(path.join(web, 'ordwell.js'), 'utf8'), {filename: path.join(web, 'ordwell.js')});
