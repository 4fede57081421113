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
        print: function (t) { console.log(t); },
        printErr: function (t) { console.warn(t); },
        onQuit: function () {
            document.getElementById('ended').className = 'shown';
        },
        onFirstFrame: function () {
            hook.firstFrameTime = Module.firstFrameTime;
            loading.className = 'gone';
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
