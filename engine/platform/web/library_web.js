// Browser services of the web backend: WebAudio playback, the IDBFS-backed writable directory,
// links, sharing, the device language and the leaderboard overlay. Linked with --js-library; the C++
// side is engine/platform/web/*.cpp, which calls these through the extern "C" declarations in
// WebBridge.h and is called back through the functions it exports.

mergeInto(LibraryManager.library, {
    $WebAudio: {
        ctx: null,
        buffers: {}, // url -> Promise<AudioBuffer>
        plays: {},   // id -> playback
        start: function(id, p, offset) {
            var ctx = WebAudio.ctx;
            var src = ctx.createBufferSource();
            src.buffer = p.buffer;
            var gain = ctx.createGain();
            gain.gain.value = p.volume;
            src.connect(gain);
            gain.connect(ctx.destination);
            src.onended = function() {
                // Pause and stop replace or drop the source; only a natural end reports.
                if (p.source !== src) return;
                delete WebAudio.plays[id];
                Module['_slidetown_audio_ended'](id);
            };
            p.source = src;
            p.startedAt = ctx.currentTime - offset;
            src.start(0, offset);
        },
        load: function(url) {
            var cached = WebAudio.buffers[url];
            if (cached) return cached;
            var promise = fetch(url)
                .then(function(r) {
                    if (!r.ok) throw new Error('HTTP ' + r.status);
                    return r.arrayBuffer();
                })
                .then(function(data) {
                    // The callback form works in every browser that has WebAudio.
                    return new Promise(function(resolve, reject) {
                        WebAudio.ctx.decodeAudioData(data, resolve, reject);
                    });
                });
            promise.catch(function() { delete WebAudio.buffers[url]; });
            WebAudio.buffers[url] = promise;
            return promise;
        },
    },

    slidetown_audio_init__deps: ['$WebAudio'],
    slidetown_audio_init: function() {
        var AC = window.AudioContext || window.webkitAudioContext;
        if (!AC) return 0;
        var ctx = WebAudio.ctx = new AC();
        // Browsers start the context suspended until a gesture; touchend and click count as one,
        // touchstart does not everywhere, so it is not used.
        var unlock = function() {
            if (ctx.state === 'running') return;
            ctx.resume().then(function() {
                if (ctx.state !== 'running') return;
                document.removeEventListener('touchend', unlock, true);
                document.removeEventListener('click', unlock, true);
            });
        };
        document.addEventListener('touchend', unlock, true);
        document.addEventListener('click', unlock, true);
        Module['audioState'] = function() { return ctx.state; };
        return 1;
    },

    slidetown_audio_play__deps: ['$WebAudio'],
    slidetown_audio_play: function(id, urlPtr, volume) {
        var url = UTF8ToString(urlPtr);
        var p = WebAudio.plays[id] = {url: url, volume: volume, source: null, buffer: null,
                                      paused: false, offset: 0, startedAt: 0};
        WebAudio.load(url).then(function(buffer) {
            if (WebAudio.plays[id] !== p) return; // stopped while loading
            p.buffer = buffer;
            if (!p.paused) WebAudio.start(id, p, 0);
        }, function(e) {
            // The playback stays silent and never ends, as without a sound device.
            console.warn('Sound not decoded: ' + url + ' (' + e + ')');
        });
    },

    slidetown_audio_stop__deps: ['$WebAudio'],
    slidetown_audio_stop: function(id) {
        var p = WebAudio.plays[id];
        if (!p) return;
        delete WebAudio.plays[id];
        var src = p.source;
        p.source = null;
        if (src) src.stop();
    },

    slidetown_audio_pause__deps: ['$WebAudio'],
    slidetown_audio_pause: function(id) {
        var p = WebAudio.plays[id];
        if (!p || p.paused) return;
        p.paused = true;
        if (p.source) {
            var d = p.buffer.duration;
            p.offset = Math.min(Math.max(0, WebAudio.ctx.currentTime - p.startedAt), d);
            var src = p.source;
            p.source = null;
            src.stop();
        }
    },

    slidetown_audio_resume__deps: ['$WebAudio'],
    slidetown_audio_resume: function(id) {
        var p = WebAudio.plays[id];
        if (!p || !p.paused) return;
        p.paused = false;
        if (p.buffer) WebAudio.start(id, p, p.offset);
    },

    slidetown_audio_uncache__deps: ['$WebAudio'],
    slidetown_audio_uncache: function(urlPtr) {
        delete WebAudio.buffers[UTF8ToString(urlPtr)];
    },

    // --- writable directory ---------------------------------------------------------------------
    $WebStorage: {
        timer: 0,
        busy: false,
        again: false,
        saves: 0,
        save: function() {
            if (WebStorage.timer) clearTimeout(WebStorage.timer);
            WebStorage.timer = 0;
            if (WebStorage.busy) {
                WebStorage.again = true;
                return;
            }
            WebStorage.busy = true;
            FS.syncfs(false, function(err) {
                WebStorage.busy = false;
                if (err) console.warn('Saving the game data failed: ' + err);
                else WebStorage.saves++;
                if (WebStorage.again) {
                    WebStorage.again = false;
                    WebStorage.save();
                }
            });
        },
    },

    slidetown_storage_mount__deps: ['$WebStorage', '$IDBFS'],
    slidetown_storage_mount: function(dirPtr) {
        var dir = UTF8ToString(dirPtr);
        try {
            FS.mkdirTree(dir);
            FS.mount(IDBFS, {}, dir);
        } catch (e) {
            console.warn('No persistent storage: ' + e);
            Module['_slidetown_storage_loaded'](0);
            return;
        }
        Module['storageIdle'] = function() {
            return !WebStorage.timer && !WebStorage.busy;
        };
        Module['storageSaves'] = function() { return WebStorage.saves; };
        if (navigator.storage && navigator.storage.persist)
            navigator.storage.persist().then(function(granted) { Module['storagePersisted'] = granted; },
                                             function() {});
        FS.syncfs(true, function(err) {
            if (err) console.warn('Loading the game data failed: ' + err);
            Module['_slidetown_storage_loaded'](err ? 0 : 1);
        });
    },

    // Coalesces a burst of writes (a settings store rewrite, a gallery re-ranking) into one save.
    slidetown_storage_schedule__deps: ['$WebStorage'],
    slidetown_storage_schedule: function() {
        if (WebStorage.timer) clearTimeout(WebStorage.timer);
        WebStorage.timer = setTimeout(WebStorage.save, 150);
    },

    slidetown_storage_save_now__deps: ['$WebStorage'],
    slidetown_storage_save_now: function() {
        WebStorage.save();
    },

    // --- host -----------------------------------------------------------------------------------
    slidetown_open_url: function(urlPtr) {
        var w = window.open(UTF8ToString(urlPtr), '_blank', 'noopener');
        // With noopener the handle is null even when the tab opened.
        return w !== undefined ? 1 : 0;
    },

    slidetown_share: function(textPtr) {
        var text = UTF8ToString(textPtr);
        Module['lastShared'] = text;
        if (navigator.share) {
            navigator.share({text: text}).catch(function() {});
        } else if (navigator.clipboard && navigator.clipboard.writeText) {
            navigator.clipboard.writeText(text).catch(function() {});
        }
    },

    slidetown_language: function(buf, size) {
        var lang = (navigator.languages && navigator.languages[0]) || navigator.language || 'en';
        stringToUTF8(lang, buf, size);
    },

    slidetown_show_leaderboards: function(jsonPtr) {
        var boards = JSON.parse(UTF8ToString(jsonPtr));
        var old = document.getElementById('leaderboards');
        if (old) old.remove();
        var box = document.createElement('div');
        box.id = 'leaderboards';
        var panel = document.createElement('div');
        panel.className = 'panel';
        var names = Object.keys(boards);
        if (!names.length) {
            var p = document.createElement('p');
            p.textContent = '—';
            panel.appendChild(p);
        }
        names.forEach(function(name) {
            var h = document.createElement('h2');
            h.textContent = name;
            panel.appendChild(h);
            var ol = document.createElement('ol');
            boards[name].forEach(function(score) {
                var li = document.createElement('li');
                li.textContent = score;
                ol.appendChild(li);
            });
            panel.appendChild(ol);
        });
        var close = document.createElement('button');
        close.textContent = '×';
        close.className = 'close';
        close.addEventListener('click', function() { box.remove(); });
        panel.appendChild(close);
        box.appendChild(panel);
        document.body.appendChild(box);
    },

    slidetown_quit: function() {
        if (Module['onQuit']) Module['onQuit']();
    },

    // One log line to the console method of its level (0 debug, 1 info, 2 warning, 3 error).
    slidetown_console: function(level, text) {
        var line = UTF8ToString(text);
        if (level >= 3) console.error(line);
        else if (level === 2) console.warn(line);
        else if (level === 1) console.log(line);
        else console.debug(line);
    },

    slidetown_first_frame: function() {
        Module['firstFrameTime'] = performance.now();
        if (Module['onFirstFrame']) Module['onFirstFrame']();
    },
});
