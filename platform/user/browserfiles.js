// browserfiles.js: the page's side of files in a browser (the web build links
// it with --pre-js and -lidbfs.js; its C++ side is browserfiles.cpp).
//
// - The home directory (/home/web_user) lives in the browser's storage
//   (IndexedDB through IDBFS): read back before the desktop starts, written
//   after every change (a file opened, dropped or saved, a picker's
//   directory). It holds the settings file .config/ordwell/oxl.ini (the
//   build's default copied there on the first start), the directory the
//   pickers last ended in (.config/ordwell/directory), where the desktop
//   starts, and the files opened and saved.
// - File, Open shows the browser's file picker through the page's file input
//   (#ordwell-file, made here when the page has none); the file chosen is written
//   into the directory the desktop's picker would have started in.
// - A file dropped on the page, or given to the file input while no Open
//   waits, is written into the home directory and opens as a file dropped
//   on the desktop (Module.ordwellDrop, the canvas back end's queue); one
//   named oxl.ini becomes the kept settings file instead.
// - A file the desktop saves is handed to the browser as a download under
//   its own name.
// - What files need and the browser lacks, or storage that fails, is said
//   in the page (#ordwell-notice, a line each, beside what the page itself
//   says the desktop lacks).

var OrdwellFiles = (function () {
  var HOME = '/home/web_user';
  var CONFIG = HOME + '/.config/ordwell';
  var DIRECTORY = CONFIG + '/directory';
  // Where the build's file system may hold the default settings file.
  var DEFAULT_SETTINGS = ['/oxl.ini', '/share/ordwell/oxl.ini', '/usr/share/ordwell/oxl.ini'];

  var stored = false;          // the home directory is in the browser's storage
  var syncing = false, again = false;
  var pick = { state: 0, path: '', directory: HOME, active: false };
  var downloads = 0;           // files handed to the browser (the tests wait on it)

  function el(id) { return typeof document !== 'undefined' ? document.getElementById(id) : null; }

  function notice(text) {
    if (typeof document === 'undefined') return;
    var box = el('ordwell-notice');
    if (!box) {
      box = document.createElement('div');
      box.id = 'ordwell-notice';
      box.setAttribute('role', 'alert');
      box.style.cssText = 'padding: 3px 8px; background: #5a1a1a; color: #fff';
      var status = el('status'), parent = document.body || document.documentElement;
      if (status && status.parentNode) status.parentNode.insertBefore(box, status.nextSibling);
      else parent.insertBefore(box, parent.firstChild);
    }
    var line = document.createElement('div');
    line.textContent = text;
    box.appendChild(line);
  }

  // What the program and its files need from the browser beyond what the
  // page itself names (WebAssembly, Web Audio); each missing piece is said.
  function missing() {
    var lacks = [];
    if (typeof indexedDB === 'undefined' || !indexedDB)
      lacks.push('IndexedDB (browser storage): settings and files last only until the page is closed.');
    // The smallest module with a vector instruction (i8x16.splat): the build
    // uses WebAssembly's 128-bit vectors, without which it cannot load.
    var simd = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0,
      253, 15, 253, 98, 11]);
    if (typeof WebAssembly === 'object' && !WebAssembly.validate(simd))
      lacks.push('WebAssembly SIMD: the desktop cannot start in this browser.');
    if (typeof Blob === 'undefined' || typeof File === 'undefined' || !Blob.prototype.arrayBuffer)
      lacks.push('the File API: files cannot be opened from this computer.');
    if (typeof URL === 'undefined' || !URL.createObjectURL)
      lacks.push('object URLs: saved files cannot be downloaded.');
    return lacks;
  }

  function exists(path) {
    try { FS.stat(path); return true; } catch (e) { return false; }
  }
  function isDir(path) {
    try { return FS.isDir(FS.stat(path).mode); } catch (e) { return false; }
  }
  function makeDirs(path) {
    var at = '';
    path.split('/').forEach(function (part) {
      if (!part) return;
      at += '/' + part;
      if (!exists(at)) FS.mkdir(at);
    });
  }
  function baseName(path) { return path.substring(path.lastIndexOf('/') + 1); }

  // Writes the home directory to the browser's storage; a change made while
  // a write runs is written by one more pass after it.
  function sync() {
    if (!stored) return;
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('ordwell: the browser storage was not written: ' + err);
      if (again) { again = false; sync(); }
    });
  }

  // Before the desktop starts: the stored home directory read back.
  function mount() {
    var lacks = missing();
    lacks.forEach(notice);
    if (typeof indexedDB === 'undefined' || !indexedDB || typeof IDBFS === 'undefined') return;
    try {
      FS.mount(IDBFS, {}, HOME);
    } catch (e) {
      notice('IndexedDB (browser storage) cannot be used: settings and files last only until the page is closed.');
      return;
    }
    addRunDependency('ordwell-storage');
    FS.syncfs(true, function (err) {
      if (err) notice('IndexedDB (browser storage) cannot be read: settings and files last only until the page is closed.');
      else stored = true;
      removeRunDependency('ordwell-storage');
    });
  }

  // Just before main (every file of the build loaded): the settings file
  // seeded, and the desktop started in the directory the pickers last used.
  function start() {
    makeDirs(CONFIG);
    var settings = CONFIG + '/oxl.ini';
    if (!exists(settings)) {
      for (var i = 0; i < DEFAULT_SETTINGS.length; ++i)
        if (exists(DEFAULT_SETTINGS[i])) {
          FS.writeFile(settings, FS.readFile(DEFAULT_SETTINGS[i]));
          break;
        }
    }
    var directory = HOME;
    if (exists(DIRECTORY)) {
      var kept = FS.readFile(DIRECTORY, { encoding: 'utf8' }).trim();
      if (kept && isDir(kept)) directory = kept;
    }
    FS.chdir(directory);
    sync();
    wirePage();
  }

  // A file of the browser's into the file system; `then` gets its path.
  function take(file, directory, then) {
    file.arrayBuffer().then(function (buffer) {
      var dir = isDir(directory) ? directory : HOME;
      var path = (dir === '/' ? '' : dir) + '/' + baseName(file.name || 'untitled');
      FS.writeFile(path, new Uint8Array(buffer));
      sync();
      then(path);
    }, function () {
      then(null);
    });
  }

  // A file opens as one dropped on the desktop, in its turn (the canvas
  // back end queues it with the page's other events).
  function dropped(path) {
    if (Module['ordwellDrop']) Module['ordwellDrop'](path);
  }

  // A file given to the page without an Open waiting for it: a settings
  // file named oxl.ini becomes the kept settings (the desktop reads them at
  // its start, as it reads the file on Linux); any other opens.
  function given(file) {
    if (/^oxl\.ini$/i.test(baseName(file.name || ''))) {
      take(file, CONFIG, function (path) {
        if (!path) return;
        if (path !== CONFIG + '/oxl.ini') FS.rename(path, CONFIG + '/oxl.ini');
        sync();
        notice('oxl.ini is kept as the settings file; the desktop reads it at its next start (reload the page).');
      });
      return;
    }
    take(file, HOME, function (path) { if (path) dropped(path); });
  }

  function input() {
    var box = el('ordwell-file');
    if (!box && typeof document !== 'undefined') {
      box = document.createElement('input');
      box.type = 'file';
      box.id = 'ordwell-file';
      box.hidden = true;
      (document.body || document.documentElement).appendChild(box);
    }
    return box;
  }

  function wirePage() {
    if (typeof document === 'undefined') return;
    var box = input();
    box.addEventListener('change', function () {
      var files = Array.prototype.slice.call(box.files || []);
      box.value = '';
      if (pick.active) {
        pick.active = false;
        if (!files.length) { pick.state = 2; return; }
        take(files[0], pick.directory, function (path) {
          pick.path = path || '';
          pick.state = path ? 1 : 2;
        });
        files = files.slice(1);
      }
      files.forEach(given);
    });
    var cancelled = function () {
      if (pick.active) { pick.active = false; pick.state = 2; }
    };
    box.addEventListener('cancel', cancelled);
    // A browser that sends no `cancel` gives the page its focus back when
    // the picker closes: a choice would have arrived by then.
    window.addEventListener('focus', function () {
      if (pick.active) setTimeout(cancelled, 1000);
    });
    // Dropping anywhere on the page: the browser would otherwise open the
    // file itself, leaving the desktop.
    var target = document.documentElement;
    target.addEventListener('dragover', function (e) { e.preventDefault(); });
    target.addEventListener('drop', function (e) {
      e.preventDefault();
      var files = e.dataTransfer ? Array.prototype.slice.call(e.dataTransfer.files || []) : [];
      files.forEach(given);
    });
  }

  return {
    // File, Open: the browser's picker, which answers through pickState.
    pickBegin: function (directory) {
      var box = typeof document !== 'undefined' ? input() : null;
      if (!box) return false;
      pick.state = 0;
      pick.path = '';
      pick.directory = directory || HOME;
      pick.active = true;
      box.click();
      return true;
    },
    pickState: function () { return pick.state; },
    pickedPath: function () { return pick.path; },
    download: function (path) {
      if (typeof document === 'undefined') return;
      var data;
      try {
        data = FS.readFile(path);
      } catch (e) {
        notice(baseName(path) + ' was saved in the page but cannot be read back for the download.');
        return;
      }
      var link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([data], { type: 'application/octet-stream' }));
      link.download = baseName(path);
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
      ++downloads;
      sync();
    },
    remember: function (directory) {
      if (typeof document === 'undefined') return;
      try {
        makeDirs(CONFIG);
        FS.writeFile(DIRECTORY, directory + '\n');
      } catch (e) { return; }
      sync();
    },
    downloads: function () { return downloads; },
    stored: function () { return stored; },
    mount: mount,
    start: start,
  };
})();

// Only in a page: the same program run under node (tests/web_scripts) keeps
// the file system and the desktop's own picker as its runner sets them.
if (typeof document !== 'undefined') {
  Module['preRun'] = [].concat(Module['preRun'] || []);
  Module['preRun'].push(function () {
    OrdwellFiles.mount();
    addOnPreMain(OrdwellFiles.start);
  });
}
