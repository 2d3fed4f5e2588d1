// canvas.js: the page's side of the canvas back end (canvas.cpp), linked
// with --js-library. The canvas holds the virtual screen pixel for pixel and
// is shown at the largest whole factor of device pixels that fits the page
// (nearest-neighbour, so pixels stay crisp; smaller than the page only when
// even factor 1 is too large). Events are only queued here; canvas.cpp takes
// them when the desktop asks for input, so nothing runs inside the desktop
// from an event handler.
//
// For the rest of the page (docs/web.md): Module.ordwellDrop(path) opens a
// file the page has written into the file system as a file dropped on the
// desktop opens, in its turn; Module.ordwellCanvas is this state (its
// `queue`, `scale`, `waiting`, `wake()`).

mergeInto(LibraryManager.library, {
  $OrdwellCanvas: {
    canvas: null,
    context: null,
    image: null,     // ImageData of the whole screen
    pixels: null,    // Uint32Array over image.data
    width: 0,
    height: 0,
    scale: 1,
    queue: [],
    waker: null,     // ends the current wait, when the desktop waits
    waiting: false,  // the desktop has nothing to do: it waits for input
    start: 0,
    audio: null,
    typing: null,    // the hidden text field that holds the keyboard for the desktop
    cursors: {},     // data URL and hot spot by cursor and scale

    push: function(event) {
      OrdwellCanvas.queue.push(event);
      OrdwellCanvas.wake();
    },

    // Ends the desktop's wait for input now: for input that reaches the
    // window system another way (a file dropped on the page).
    wake: function() {
      if (OrdwellCanvas.waker) OrdwellCanvas.waker();
    },

    // The largest whole factor of device pixels at which the screen fits
    // beside the rest of the page; the canvas's CSS size from it.
    fit: function() {
      var c = OrdwellCanvas.canvas;
      var ratio = window.devicePixelRatio || 1;
      var box = c.parentElement ? c.parentElement.getBoundingClientRect() : {width: window.innerWidth};
      var availW = Math.max(1, Math.min(window.innerWidth, box.width || window.innerWidth));
      // Below whatever the page shows above the canvas (its place in the page, not the view).
      var availH = Math.max(1, window.innerHeight - (c.getBoundingClientRect().top + window.scrollY) - 4);
      var w = OrdwellCanvas.width, h = OrdwellCanvas.height;
      var k = Math.floor(Math.min(availW * ratio / w, availH * ratio / h));
      var cssW, cssH;
      if (k >= 1) {
        cssW = w * k / ratio;
        cssH = h * k / ratio;
        c.style.imageRendering = 'pixelated';
      } else {
        var f = Math.min(availW / w, availH / h);
        cssW = w * f;
        cssH = h * f;
        c.style.imageRendering = 'auto';
        k = 1;
      }
      c.style.width = cssW + 'px';
      c.style.height = cssH + 'px';
      if (k !== OrdwellCanvas.scale) {
        OrdwellCanvas.scale = k;
        OrdwellCanvas.cursors = {};
      }
    },

    // Screen pixels of a pointer event; outside the canvas, its nearest edge.
    point: function(e) {
      var r = OrdwellCanvas.canvas.getBoundingClientRect();
      var x = Math.floor((e.clientX - r.left) * OrdwellCanvas.width / r.width);
      var y = Math.floor((e.clientY - r.top) * OrdwellCanvas.height / r.height);
      return [Math.max(0, Math.min(OrdwellCanvas.width - 1, x)), Math.max(0, Math.min(OrdwellCanvas.height - 1, y))];
    },

    // MK_LBUTTON 1, MK_RBUTTON 2, MK_SHIFT 4, MK_CONTROL 8, MK_MBUTTON 16.
    keys: function(e) {
      var b = e.buttons || 0;
      return (b & 1 ? 1 : 0) | (b & 2 ? 2 : 0) | (b & 4 ? 16 : 0) | (e.shiftKey ? 4 : 0) | (e.ctrlKey ? 8 : 0);
    },

    // Modifiers as canvas.cpp reads them: shift 1, ctrl 2, alt 4, AltGr 8, meta 16.
    modifiers: function(e) {
      var altGr = e.getModifierState && e.getModifierState('AltGraph');
      return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (altGr ? 8 : 0) | (e.metaKey ? 16 : 0);
    },

    // The character the layout gives the key: one Latin-1 character, else 0.
    character: function(e) {
      var k = e.key || '';
      if (k.length !== 1) return 0;
      var c = k.charCodeAt(0);
      return c < 256 ? c : 0;
    },

    // The keyboard to the desktop (its hidden text field), the page not scrolled for it.
    focus: function() {
      var t = OrdwellCanvas.typing || OrdwellCanvas.canvas;
      try { t.focus({preventScroll: true}); } catch (err) { t.focus(); }
    },

    // The audio context can start only from a person's gesture: made at the
    // first key or click, so a beep later sounds.
    wakeAudio: function() {
      if (OrdwellCanvas.audio) {
        if (OrdwellCanvas.audio.state === 'suspended') OrdwellCanvas.audio.resume();
        return;
      }
      var Context = window.AudioContext || window.webkitAudioContext;
      if (Context) {
        try { OrdwellCanvas.audio = new Context(); } catch (err) { OrdwellCanvas.audio = null; }
      }
    },

    listen: function() {
      var c = OrdwellCanvas.canvas;
      var buttonMessage = [0x201, 0x207, 0x204];  // WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN
      c.addEventListener('pointerdown', function(e) {
        OrdwellCanvas.wakeAudio();
        OrdwellCanvas.focus();
        if (e.button > 2) return;
        try { c.setPointerCapture(e.pointerId); } catch (err) {}
        var p = OrdwellCanvas.point(e);
        OrdwellCanvas.push([1, 0x200, p[0], p[1], OrdwellCanvas.keys(e)]);
        OrdwellCanvas.push([1, buttonMessage[e.button], p[0], p[1], OrdwellCanvas.keys(e)]);
        e.preventDefault();
      });
      c.addEventListener('pointerup', function(e) {
        if (e.button > 2) return;
        var p = OrdwellCanvas.point(e);
        OrdwellCanvas.push([1, buttonMessage[e.button] + 1, p[0], p[1], OrdwellCanvas.keys(e)]);
        e.preventDefault();
      });
      c.addEventListener('pointermove', function(e) {
        var p = OrdwellCanvas.point(e);
        var last = OrdwellCanvas.queue.length ? OrdwellCanvas.queue[OrdwellCanvas.queue.length - 1] : null;
        var event = [1, 0x200, p[0], p[1], OrdwellCanvas.keys(e)];
        // Moves not yet taken merge: only the latest position counts.
        if (last && last[0] === 1 && last[1] === 0x200 && last[4] === event[4]) OrdwellCanvas.queue[OrdwellCanvas.queue.length - 1] = event;
        else OrdwellCanvas.push(event);
      });
      c.addEventListener('contextmenu', function(e) { e.preventDefault(); });
      // The window system has no wheel: the page must not scroll under it either.
      c.addEventListener('wheel', function(e) { e.preventDefault(); }, {passive: false});
      var key = function(down) {
        return function(e) {
          // The browser's own keys for the page stay the browser's.
          if (e.key === 'F5' || e.key === 'F11' || e.key === 'F12') return;
          // An input method composing: its text arrives when it is done.
          if (e.isComposing || e.key === 'Process' || e.keyCode === 229) return;
          if (down) OrdwellCanvas.wakeAudio();
          OrdwellCanvas.push([2, down ? 1 : 0, OrdwellCanvas.character(e), OrdwellCanvas.modifiers(e),
                              (e.code || '') + '\n' + (e.key || '')]);
          e.preventDefault();
        };
      };
      // Keys go to the desktop while the page has nothing else focused (the
      // file input or a text field of the page keeps its own).
      var forDesktop = function(e) {
        var t = e.target;
        return !t || t === c || t === OrdwellCanvas.typing || t === document.body || t === document.documentElement;
      };
      // Text that comes without a key of its own (an input method's
      // composition, a character inserted by the system) is typed text too;
      // a key's own character never reaches the field (its keydown is
      // taken), so nothing arrives twice.
      var typed = function(text) {
        for (var i = 0; text && i < text.length; ++i) {
          var ch = text.charCodeAt(i);
          if (ch >= 32 && ch < 256 && ch !== 127) OrdwellCanvas.push([4, ch, 0, 0, 0]);
        }
      };
      // Browsers that send the composed text once more after the
      // composition's end (as a plain input) have it taken once.
      var field = OrdwellCanvas.typing, composed = null;
      field.addEventListener('compositionend', function(e) {
        typed(e.data);
        composed = e.data;
        field.value = '';
      });
      field.addEventListener('input', function(e) {
        if (e.isComposing) return;
        if (composed === null || e.data !== composed) typed(e.data);
        composed = null;
        field.value = '';
      });
      var keyDown = key(true), keyUp = key(false);
      window.addEventListener('keydown', function(e) {
        composed = null;
        if (forDesktop(e)) keyDown(e);
      });
      window.addEventListener('keyup', function(e) { if (forDesktop(e)) keyUp(e); });
      window.addEventListener('blur', function() { OrdwellCanvas.push([3, 0, 0, 0, 0]); });
      window.addEventListener('resize', OrdwellCanvas.fit);
    },
  },

  ordwell_canvas_start__deps: ['$OrdwellCanvas'],
  ordwell_canvas_start: function(width, height) {
    if (typeof document === 'undefined') return 0;
    var c = Module['canvas'] || document.getElementById('canvas');
    if (!c || !c.getContext) return 0;
    var context = c.getContext('2d');
    if (!context) return 0;
    OrdwellCanvas.canvas = c;
    OrdwellCanvas.context = context;
    OrdwellCanvas.width = width;
    OrdwellCanvas.height = height;
    c.width = width;
    c.height = height;
    if (!c.hasAttribute('tabindex')) c.setAttribute('tabindex', '0');
    OrdwellCanvas.image = context.createImageData(width, height);
    OrdwellCanvas.pixels = new Uint32Array(OrdwellCanvas.image.data.buffer);
    // The keyboard's place: a text field no one sees, over the canvas, so
    // input methods and on-screen keyboards have somewhere to type.
    var field = document.createElement('textarea');
    field.setAttribute('aria-hidden', 'true');
    field.setAttribute('autocomplete', 'off');
    field.setAttribute('autocapitalize', 'off');
    field.setAttribute('spellcheck', 'false');
    field.style.cssText = 'position: absolute; left: 0; top: 0; width: 1px; height: 1px; opacity: 0; ' +
                          'border: 0; padding: 0; resize: none; pointer-events: none; overflow: hidden';
    (c.parentElement || document.body).appendChild(field);
    OrdwellCanvas.typing = field;
    OrdwellCanvas.fit();
    OrdwellCanvas.listen();
    Module['ordwellCanvas'] = OrdwellCanvas;
    Module['ordwellDrop'] = function(path) { OrdwellCanvas.push([5, 0, 0, 0, 0, String(path)]); };
    OrdwellCanvas.focus();
    return 1;
  },

  ordwell_canvas_present__deps: ['$OrdwellCanvas'],
  ordwell_canvas_present: function(framebuffer, stride, x, y, width, height) {
    // 0x00RRGGBB in memory to the canvas's R, G, B, A bytes (0xAABBGGRR read
    // as a little-endian word).
    var src = HEAPU32, dst = OrdwellCanvas.pixels, w = OrdwellCanvas.width;
    var base = framebuffer >> 2;
    for (var row = y; row < y + height; ++row) {
      var s = base + row * stride + x, d = row * w + x;
      for (var i = 0; i < width; ++i) {
        var p = src[s + i];
        dst[d + i] = 0xFF000000 | ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >>> 16) & 0xFF);
      }
    }
    OrdwellCanvas.context.putImageData(OrdwellCanvas.image, 0, 0, x, y, width, height);
  },

  ordwell_canvas_now__deps: ['$OrdwellCanvas'],
  ordwell_canvas_now: function() {
    if (!OrdwellCanvas.start) OrdwellCanvas.start = performance.now();
    return performance.now() - OrdwellCanvas.start;
  },

  ordwell_canvas_next__deps: ['$OrdwellCanvas'],
  ordwell_canvas_next: function(values, text, textSize) {
    var e = OrdwellCanvas.queue.shift();
    if (!e) return 0;
    for (var i = 0; i < 5; ++i) HEAP32[(values >> 2) + i] = e[i] | 0;
    stringToUTF8(e[0] === 2 ? e[4] : e[0] === 5 ? e[5] : '', text, textSize);
    return e[0];
  },

  ordwell_canvas_wait__deps: ['$OrdwellCanvas'],
  ordwell_canvas_wait: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      if (ms > 0 && OrdwellCanvas.queue.length) {
        wakeUp();
        return;
      }
      var done = false, timer = 0;
      var fire = function() {
        if (done) return;
        done = true;
        clearTimeout(timer);
        OrdwellCanvas.waker = null;
        OrdwellCanvas.waiting = false;
        wakeUp();
      };
      // A wait for input (not a yield) with nothing queued: every message
      // is handled and every paint presented.
      OrdwellCanvas.waiting = ms > 0;
      timer = setTimeout(fire, ms);
      // An event wakes the desktop at once; a zero wait is only a yield.
      if (ms > 0) OrdwellCanvas.waker = function() { setTimeout(fire, 0); };
    });
  },

  ordwell_canvas_beep__deps: ['$OrdwellCanvas'],
  ordwell_canvas_beep: function(frequency, ms) {
    var a = OrdwellCanvas.audio;
    if (!a || a.state !== 'running') return;  // no sound before a gesture, as a machine without a card
    var t = a.currentTime, end = t + ms / 1000;
    var osc = a.createOscillator(), gain = a.createGain();
    osc.type = 'sine';
    osc.frequency.value = frequency;
    gain.gain.setValueAtTime(0.18, t);
    gain.gain.setValueAtTime(0.18, Math.max(t, end - 0.014));
    gain.gain.linearRampToValueAtTime(0, end);
    osc.connect(gain);
    gain.connect(a.destination);
    osc.start(t);
    osc.stop(end);
  },

  ordwell_canvas_cursor__deps: ['$OrdwellCanvas'],
  ordwell_canvas_cursor: function(id, pixels, width, height, xHot, yHot) {
    var c = OrdwellCanvas.canvas;
    if (!c) return;
    if (!pixels || width <= 0 || height <= 0) {
      c.style.cursor = id ? 'default' : 'none';
      return;
    }
    // At the screen's size on the page (cursor pictures are CSS pixels),
    // and at most 128 pixels a side, which browsers take.
    var ratio = window.devicePixelRatio || 1;
    var k = Math.max(1, Math.min(Math.round(OrdwellCanvas.scale / ratio), Math.floor(128 / Math.max(width, height))));
    var key = id + ':' + k;
    var known = OrdwellCanvas.cursors[key];
    if (!known) {
      var pic = document.createElement('canvas');
      pic.width = width * k;
      pic.height = height * k;
      var g = pic.getContext('2d');
      var img = g.createImageData(width * k, height * k);
      var out = new Uint32Array(img.data.buffer), base = pixels >> 2;
      for (var y = 0; y < height * k; ++y)
        for (var x = 0; x < width * k; ++x) {
          var p = HEAPU32[base + Math.floor(y / k) * width + Math.floor(x / k)];
          out[y * width * k + x] = (p & 0xFF000000) | ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >>> 16) & 0xFF);
        }
      g.putImageData(img, 0, 0);
      known = 'url(' + pic.toDataURL() + ') ' + xHot * k + ' ' + yHot * k + ', default';
      OrdwellCanvas.cursors[key] = known;
    }
    c.style.cursor = known;
  },

  ordwell_canvas_clipboard: function(text) {
    var t = UTF8ToString(text);
    if (typeof navigator !== 'undefined' && navigator.clipboard && navigator.clipboard.writeText)
      navigator.clipboard.writeText(t).catch(function() {});
  },
});
