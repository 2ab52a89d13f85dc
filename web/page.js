// The page around the game: the command line from the address, the loading bar, a finger that
// neither scrolls nor zooms, and the trace handed back to whoever drives the page.
'use strict';

// ?autoplay=1-3  ?script=FILE  ?frames=N  ?dt=SECONDS  ?seed=K  ?level=K  ?prefs=memory  ?trace=1
function commandLine(params) {
  const args = [];
  const autoplay = params.get('autoplay');
  if (autoplay !== null) args.push('--autoplay', ...(autoplay ? ['--levels', autoplay] : []));
  if (params.has('script')) args.push('--script', '/run/script.txt');
  for (const name of ['frames', 'dt', 'seed', 'level']) if (params.has(name)) args.push('--' + name, params.get(name));
  if (params.get('prefs') === 'memory') args.push('--prefs', ':memory:');
  if (params.has('trace')) args.push('--trace', '/run/trace.jsonl');
  return args;
}

const params = new URLSearchParams(location.search);
const bar = document.querySelector('#loading div');
const say = (text) => { document.getElementById('message').textContent = text; };

var Module = {
  canvas: document.getElementById('canvas'),
  arguments: commandLine(params),
  preRun: [() => {
    // SDL picks the browser's video without probing for a desktop's display.
    ENV.SDL_VIDEODRIVER = 'emscripten';
    FS.mkdir('/run');
    if (params.has('script')) {
      addRunDependency('script');
      fetch(params.get('script')).then((r) => {
        if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
        return r.text();
      }).then((text) => {
        FS.writeFile('/run/script.txt', text);
        removeRunDependency('script');
      }, (e) => say('cannot load the script ' + params.get('script') + ': ' + e.message));
    }
  }],
  setStatus(text) {
    const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
    if (m) bar.style.width = (100 * Number(m[1]) / Number(m[2])) + '%';
    if (!text) document.getElementById('loading').classList.add('done');
  },
  // The game's terminal: its errors and warnings reach the console as such, its notices (the bot's
  // results) as plain lines.
  printErr(text) {
    const error = text.startsWith('error: ') || text.startsWith('sling: ');
    (error ? console.error : text.startsWith('warning: ') ? console.warn : console.log)(text);
  },
  onRunEnded(code) { window.slingExitCode = code; },
  // The game's frames, timed for the benchmarks (bench/web-bench.py): how many, the time spent
  // in them, and when the first and the last ended (milliseconds from the navigation).
  frames: 0,
  frameMilliseconds: 0,
  preMainLoop() { Module.frameStart = performance.now(); },
  postMainLoop() {
    const now = performance.now();
    if (Module.frames++ === 0) Module.firstFrameAt = now;
    Module.lastFrameAt = now;
    Module.frameMilliseconds += now - Module.frameStart;
  },
};

window.slingTrace = () => FS.analyzePath('/run/trace.jsonl').exists ? FS.readFile('/run/trace.jsonl', {encoding: 'utf8'}) : '';

// SDL's sound asks for this when its output waits for leave to play: a page may start sound only
// once a finger lifts, a button clicks or a key goes down.
function autoResumeAudioContext(context) {
  for (const kind of ['touchend', 'mousedown', 'keydown']) {
    document.addEventListener(kind, () => {
      if (context.state === 'suspended') context.resume();
    }, {capture: true});
  }
}

document.addEventListener('contextmenu', (e) => e.preventDefault());
document.addEventListener('touchmove', (e) => e.preventDefault(), {passive: false});

if ('serviceWorker' in navigator && location.protocol !== 'file:') navigator.serviceWorker.register('service-worker.js');
