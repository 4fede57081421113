// Starts the game on the page: picks the picture set for the screen, passes the address's options,
// loads the packages and the program, keeps the browser's back button as the game's back key, and
// registers the service worker. window.slidetown is the hook the end-to-end tests read.
(function () {
    'use strict';
    var canvas = document.getElementById('canvas');
    var params = new URLSearchParams(location.search);

    // The game chooses its pictures by frame height in pixels (AppDelegate); the canvas is CSS size ×
    // devicePixelRatio, rounded the same way as the backend does.
    var height = Math.round(canvas.getBoundingClientRect().height * (window.devicePixelRatio || 1));
    var set = height > 1024 ? 'hdr' : height > 480 ? 'hd' : 'sd';

    // Only options a player may choose, with values the game accepts.
    var args = [];
    var lang = params.get('lang');
    if (lang === 'en' || lang === 'ko') args.push('--lang', lang);
    var seed = params.get('seed');
    if (seed && /^[0-9]{1,18}$/.test(seed)) args.push('--seed', seed);
    // ?verbose=1 logs everything to the console (by default only warnings and errors).
    if (params.get('verbose') === '1') args.push('--verbose');

    var loading = document.getElementById('loading');
    var hook = window.slidetown = {resourceSet: set, firstFrameTime: null};
    var Module = window.Module = {
        canvas: canvas,
        arguments: args,
        print: function (t) { console.log(t); },
        printErr: function (t) { console.warn(t); },
        onQuit: function () {
            document.getElementById('ended').className = 'shown';
        },
        onFirstFrame: function () {
            hook.firstFrameTime = Module.firstFrameTime;
            loading.className = 'gone';
        },
    };
    hook.ready = function () { return !!Module._slidetown_state; };
    hook.state = function () { return JSON.parse(Module.UTF8ToString(Module._slidetown_state())); };
    hook.audioState = function () { return Module.audioState ? Module.audioState() : 'none'; };
    hook.storageIdle = function () { return Module.storageIdle ? Module.storageIdle() : false; };
    hook.storageSaves = function () { return Module.storageSaves ? Module.storageSaves() : 0; };

    function load(src) {
        return new Promise(function (resolve, reject) {
            var s = document.createElement('script');
            s.src = src;
            s.onload = resolve;
            s.onerror = function () { reject(new Error('cannot load ' + src)); };
            document.body.appendChild(s);
        });
    }
    // The packages register their files before the program starts, so they load first.
    load('common.js').then(function () { return load(set + '.js'); })
        .then(function () { return load('slidetown.js'); })
        .catch(function (e) { loading.textContent = String(e.message || e); });

    document.getElementById('again').addEventListener('click', function () { location.reload(); });

    // The browser's back button: one extra history entry that we put back after each back.
    history.pushState({slidetown: true}, '');
    window.addEventListener('popstate', function () {
        if (Module._slidetown_back_key) Module._slidetown_back_key();
        history.pushState({slidetown: true}, '');
    });

    // A lost WebGL context takes the game's pictures with it. Once the browser gives the canvas a new
    // one, the page starts again as soon as the game data is saved: best score and gallery are kept,
    // and a game in progress ends, as when the app is closed.
    canvas.addEventListener('webglcontextrestored', function () {
        (function reloadWhenSaved() {
            if (Module.storageIdle && !Module.storageIdle()) return setTimeout(reloadWhenSaved, 50);
            location.reload();
        })();
    });

    // Pinch, double-tap and the context menu would zoom or leave the game.
    ['gesturestart', 'dblclick', 'contextmenu'].forEach(function (type) {
        document.addEventListener(type, function (e) { e.preventDefault(); }, {passive: false});
    });
    document.addEventListener('touchmove', function (e) { e.preventDefault(); }, {passive: false});

    if ('serviceWorker' in navigator) {
        navigator.serviceWorker.register('sw.js').then(function () {
            return navigator.serviceWorker.ready;
        }).then(function (reg) {
            if (reg.active) reg.active.postMessage({type: 'cache', urls: [set + '.js', set + '.data']});
            hook.offlineReady = true;
        }).catch(function (e) { console.warn('No offline play: ' + e); });
    }
})();
