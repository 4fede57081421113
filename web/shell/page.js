// Starts the game on the page: picks the picture set for the screen, passes the address's options,
// loads the resource bundles and the program, streams the rest of the pictures after the first frame,
// keeps the browser's back button as the game's back key, and sets up offline play once everything
// is here. window.slidetown is the hook the end-to-end tests read.
(function () {
    'use strict';
    // The build's files by name, with the versioned names they are served under (web/tools/package.mjs).
    var build = /*@BUILD@*/{};
    function url(name) { return build[name] || name; }
    var canvas = document.getElementById('canvas');
    var params = new URLSearchParams(location.search);

    // The game chooses its pictures by frame height in pixels (AppDelegate); the canvas is CSS size ×
    // devicePixelRatio, rounded the same way as the backend does.
    function setForCanvas() {
        var height = Math.round(canvas.getBoundingClientRect().height * (window.devicePixelRatio || 1));
        return height > 1024 ? 'hdr' : height > 480 ? 'hd' : 'sd';
    }
    var set = setForCanvas();

    // Only options a player may choose, with values the game accepts.
    var args = [];
    var lang = params.get('lang');
    if (lang === 'en' || lang === 'ko') args.push('--lang', lang);
    var seed = params.get('seed');
    if (seed && /^[0-9]{1,18}$/.test(seed)) args.push('--seed', seed);
    // ?verbose=1 logs everything to the console (by default only warnings and errors).
    if (params.get('verbose') === '1') args.push('--verbose');

    var loading = document.getElementById('loading');
    var korean = lang ? lang === 'ko' : /^ko\b/i.test(navigator.language || '');
    var texts = korean ? {
        elsewhere: '슬라이드타운이 다른 탭에서 열려 있습니다. 저장된 기록은 그 탭에 있습니다.',
        moved: '슬라이드타운을 다른 탭에서 이어서 하고 있습니다. 기록은 그 탭에 저장됩니다.',
        playHere: '여기서 하기',
    } : {
        elsewhere: 'Slidetown is open in another tab, which keeps the saves.',
        moved: 'Slidetown went on in another tab, which keeps the saves now.',
        playHere: 'Play here',
    };
    var hook = window.slidetown = {resourceSet: set, firstFrameTime: null};
    var Module = window.Module = {
        canvas: canvas,
        arguments: args,
        locateFile: function (path) { return url(path); },
        print: function (t) { console.log(t); },
        printErr: function (t) { console.warn(t); },
        onQuit: function () {
            document.getElementById('ended').className = 'shown';
        },
        onFirstFrame: function () {
            hook.firstFrameTime = Module.firstFrameTime;
            loading.className = 'gone';
            stream(['game', 'rest']);
        },
        // One tab at a time owns the saves; the others say where they are and can take them over.
        onStorageOwner: function (state) {
            var notice = document.getElementById('elsewhere');
            notice.className = state === 'elsewhere' || state === 'moved' ? 'shown' : '';
            notice.querySelector('p').textContent = state === 'moved' ? texts.moved : texts.elsewhere;
        },
    };
    var playHere = document.getElementById('play-here');
    playHere.textContent = texts.playHere;
    playHere.addEventListener('click', function () {
        if (Module.storageTakeOver) Module.storageTakeOver();
    });
    hook.ready = function () { return !!Module._slidetown_state; };
    hook.state = function () { return JSON.parse(Module.UTF8ToString(Module._slidetown_state())); };
    hook.audioState = function () { return Module.audioState ? Module.audioState() : 'none'; };
    hook.storageIdle = function () { return Module.storageIdle ? Module.storageIdle() : false; };
    hook.storageSaves = function () { return Module.storageSaves ? Module.storageSaves() : 0; };
    hook.storageOwner = function () { return Module.storageOwner || 'none'; };
    hook.audioPlaying = function () { return Module.audioPlaying ? Module.audioPlaying() : []; };
    hook.arrivingSkipped = function () {
        return JSON.parse(Module.UTF8ToString(Module._slidetown_arriving_skipped()));
    };
    hook.build = build;

    function load(src) {
        return new Promise(function (resolve, reject) {
            var s = document.createElement('script');
            s.src = src;
            s.onload = resolve;
            s.onerror = function () { reject(new Error('cannot load ' + src)); };
            document.body.appendChild(s);
        });
    }

    function fetchBundle(name) {
        return fetch(url(name)).then(function (r) {
            if (!r.ok) throw new Error('HTTP ' + r.status + ' for ' + name);
            return r.arrayBuffer();
        });
    }
    // A bundle: a little-endian length, a JSON list of [path, size], then the files one after another.
    function unpack(buffer) {
        var length = new DataView(buffer).getUint32(0, true);
        var index = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 4, length)));
        var at = 4 + length;
        index.forEach(function (entry) {
            var path = entry[0], slash = path.lastIndexOf('/');
            Module.FS_createPath('/', path.substring(1, slash), true, true);
            Module.FS_createDataFile(path.substring(0, slash), path.substring(slash + 1),
                                     new Uint8Array(buffer, at, entry[1]), true, true, true);
            at += entry[1];
        });
    }

    // The program starts once what every screen needs and the pictures of the menu are in its files.
    var first = Promise.all([fetchBundle('common.bundle'), fetchBundle(set + '-first.bundle')]);
    Module.preRun = [function () {
        Module.addRunDependency('bundles');
        first.then(function (buffers) {
            buffers.forEach(unpack);
            Module.removeRunDependency('bundles');
        }, function (e) { loading.textContent = String(e.message || e); });
    }];
    load(url('slidetown.js')).catch(function (e) { loading.textContent = String(e.message || e); });

    // The other pictures, one bundle after another; the game draws each picture once it is here. A
    // network that fails is tried again a few times.
    function stream(parts, tries) {
        if (!parts.length) {
            hook.streamed = true;
            return whenAudioIdle(keepOffline);
        }
        fetchBundle(set + '-' + parts[0] + '.bundle').then(function (buffer) {
            unpack(buffer);
            Module._slidetown_files_arrived();
            stream(parts.slice(1), 0);
        }, function (e) {
            tries = (tries || 0) + 1;
            if (tries < 4) return setTimeout(function () { stream(parts, tries); }, 2000 * tries);
            console.warn('Pictures not loaded: ' + parts[0] + ' (' + e + ')');
            stream(parts.slice(1), 0);
        });
    }

    // Offline play: the service worker keeps what the page has loaded and fetches the sounds not
    // played yet. It is asked only once the page's own downloads are over, so that nothing is fetched
    // twice.
    function whenAudioIdle(then) {
        if (!Module.audioIdle || Module.audioIdle()) return then();
        setTimeout(function () { whenAudioIdle(then); }, 200);
    }
    function keepOffline() {
        if (!('serviceWorker' in navigator)) return;
        navigator.serviceWorker.addEventListener('message', function (e) {
            if (e.data && e.data.type === 'precached') hook.offlineReady = true;
            else if (e.data && e.data.type === 'precache-failed') console.warn('No offline play: ' + e.data.reason);
        });
        navigator.serviceWorker.register('sw.js').then(function () {
            return navigator.serviceWorker.ready;
        }).then(function (reg) {
            reg.active.postMessage({type: 'precache', set: set});
        }).catch(function (e) { console.warn('No offline play: ' + e); });
    }

    document.getElementById('again').addEventListener('click', function () { location.reload(); });

    // The browser's back button: one extra history entry that we put back after each back.
    history.pushState({slidetown: true}, '');
    window.addEventListener('popstate', function () {
        if (Module._slidetown_back_key) Module._slidetown_back_key();
        history.pushState({slidetown: true}, '');
    });

    // The page may go without a visibility change first (some browsers on a reload or a link): the
    // game saves as for the background.
    window.addEventListener('pagehide', function () {
        if (Module._slidetown_page_hide) Module._slidetown_page_hide();
    });

    // A lost WebGL context takes the game's pictures with it. Once the browser gives the canvas a new
    // one, the page starts again as soon as the game data is saved: best score, gallery and the game
    // in progress are kept, and the game comes back as it was.
    canvas.addEventListener('webglcontextrestored', function () {
        if (Module.storageWhenSaved) Module.storageWhenSaved(function () { location.reload(); });
        else location.reload();
    });

    // After a turn of the phone or a resize of the window the game is laid out again exactly as a fresh
    // load at that size would be: when its frame has another shape now (the game says so) or the
    // picture set would be another, the page starts again once everything is saved, and the game in
    // progress comes back. Not while the phone is on its side: the notice asks to turn it back.
    var reshaped = false, relaunch = 0;
    var turn = document.getElementById('turn');
    function outdated() { return reshaped || setForCanvas() !== set; }
    function checkLayout() {
        clearTimeout(relaunch);
        if (!outdated()) return;
        relaunch = setTimeout(function () {
            if (!outdated() || getComputedStyle(turn).display !== 'none') return;
            if (Module._slidetown_page_hide) Module._slidetown_page_hide();
            if (Module.storageWhenSaved) Module.storageWhenSaved(function () { location.reload(); });
            else location.reload();
        }, 300);
    }
    Module.onLayoutOutdated = function (on) {
        reshaped = on;
        checkLayout();
    };
    window.addEventListener('resize', checkLayout);

    // Pinch, double-tap and the context menu would zoom or leave the game.
    ['gesturestart', 'dblclick', 'contextmenu'].forEach(function (type) {
        document.addEventListener(type, function (e) { e.preventDefault(); }, {passive: false});
    });
    document.addEventListener('touchmove', function (e) { e.preventDefault(); }, {passive: false});
})();
