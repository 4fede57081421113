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
        pending: 0,  // loads under way
        // Sounds wait for the first frame: nothing is heard before a first touch anyway, and what the
        // first frame needs should have the network to itself.
        drawn: null,
        markDrawn: null,
        failed: {},  // url -> time of its last failed load
        load: function(url) {
            var cached = WebAudio.buffers[url];
            if (cached) return cached;
            var href = Module['locateFile'] ? Module['locateFile'](url, '') : url;
            WebAudio.pending++;
            var promise = WebAudio.drawn.then(function() { return fetch(href); })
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
            promise.then(function() { WebAudio.pending--; }, function() {
                WebAudio.pending--;
                delete WebAudio.buffers[url];
                WebAudio.failed[url] = performance.now();
            });
            WebAudio.buffers[url] = promise;
            return promise;
        },
        // A sound that cannot be had is skipped: its playback ends, so that whoever waits for it (the
        // music's rotation) goes on, but never sooner than a second after it began, and a file that
        // failed is not asked for again within half a minute.
        skip: function(id, p) {
            var wait = Math.max(0, 1000 - (performance.now() - p.begun));
            setTimeout(function() {
                if (WebAudio.plays[id] !== p) return;
                // A paused playback ends when it is resumed (in the background nothing moves on).
                if (p.paused) {
                    p.skipped = true;
                    return;
                }
                delete WebAudio.plays[id];
                Module['_slidetown_audio_ended'](id);
            }, wait);
        },
    },

    slidetown_audio_init__deps: ['$WebAudio'],
    slidetown_audio_init: function() {
        var AC = window.AudioContext || window.webkitAudioContext;
        if (!AC) return 0;
        var ctx = WebAudio.ctx = new AC();
        WebAudio.drawn = new Promise(function(resolve) { WebAudio.markDrawn = resolve; });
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
        Module['audioIdle'] = function() { return WebAudio.pending === 0; };
        // The files playing now (tests).
        Module['audioPlaying'] = function() {
            return Object.keys(WebAudio.plays).map(function(id) { return WebAudio.plays[id]; })
                .filter(function(p) { return p.source; }).map(function(p) { return p.url; });
        };
        return 1;
    },

    slidetown_audio_play__deps: ['$WebAudio'],
    slidetown_audio_play: function(id, urlPtr, volume) {
        var url = UTF8ToString(urlPtr);
        var p = WebAudio.plays[id] = {url: url, volume: volume, source: null, buffer: null,
                                      paused: false, offset: 0, startedAt: 0, begun: performance.now()};
        var failedAt = WebAudio.failed[url];
        if (failedAt !== undefined && performance.now() - failedAt < 30000) return WebAudio.skip(id, p);
        WebAudio.load(url).then(function(buffer) {
            if (WebAudio.plays[id] !== p) return; // stopped while loading
            p.buffer = buffer;
            if (!p.paused) WebAudio.start(id, p, 0);
        }, function(e) {
            if (failedAt === undefined) console.warn('Sound not decoded: ' + url + ' (' + e + ')');
            WebAudio.skip(id, p);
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
        if (p.skipped) WebAudio.skip(id, p);
        else if (p.buffer) WebAudio.start(id, p, p.offset);
    },

    slidetown_audio_uncache__deps: ['$WebAudio'],
    slidetown_audio_uncache: function(urlPtr) {
        delete WebAudio.buffers[UTF8ToString(urlPtr)];
    },

    // --- writable directory ---------------------------------------------------------------------
    // One tab at a time owns the saves, through a Web Lock; any other tab never writes and the page
    // says so (Module.onStorageOwner), with a way to take over. The owner keeps the folder in
    // IndexedDB (IDBFS, saved shortly after a burst of writes and when the page is hidden) and, until
    // that save has finished, in a journal in localStorage that every change reaches at once: a
    // reload or a closed tab a moment after a new best or a gallery record loses nothing. Loading
    // replays the journal over what IndexedDB holds.
    $WebStorage: {
        lockName: 'slidetown-data',
        journalPrefix: 'slidetown-journal:',
        // Bigger files go to IndexedDB only: the journal lives in localStorage's few megabytes (a gallery
        // picture of a 3× phone is about 650 KB; a write the quota refuses also stops the journal).
        journalLimit: 2 << 20,
        dir: '',
        owner: false,
        mounted: false,
        launched: false,
        release: null, // lets go of the lock
        channel: null,
        timer: 0,
        busy: false,
        again: false,
        saves: 0,
        waiting: null,   // a take-over waiting for the lock
        seq: 0,          // the journal's last entry
        journalFrom: 0,  // a change from this entry on could not be journaled; 0 when all were
        idleWaiters: [],

        // The journal's entries, oldest first; each one holds a path's latest state.
        journal: function() {
            var out = [];
            try {
                for (var i = 0; i < localStorage.length; ++i) {
                    var key = localStorage.key(i);
                    if (key.indexOf(WebStorage.journalPrefix) !== 0) continue;
                    var e = JSON.parse(localStorage.getItem(key));
                    if (!e || typeof e.seq !== 'number') continue;
                    e.path = key.substring(WebStorage.journalPrefix.length);
                    out.push(e);
                }
            } catch (err) {
                // Storage refused or an entry not ours: journal what can be read.
            }
            out.sort(function(a, b) { return a.seq - b.seq; });
            return out;
        },
        encode: function(bytes) {
            var s = '';
            for (var i = 0; i < bytes.length; i += 0x8000)
                s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
            return btoa(s);
        },
        decode: function(text) {
            var s = atob(text);
            var bytes = new Uint8Array(s.length);
            for (var i = 0; i < s.length; ++i) bytes[i] = s.charCodeAt(i);
            return bytes;
        },
        // Records what `path` holds now: its bytes, a folder, or nothing.
        note: function(path) {
            var seq = ++WebStorage.seq;
            if (WebStorage.journalFrom) return; // after a gap the journal would lie; IndexedDB will do
            try {
                var entry = {seq: seq};
                var found = FS.analyzePath(path);
                if (!found.exists) {
                    entry.gone = true;
                } else if (FS.isDir(found.object.mode)) {
                    entry.dir = true;
                } else {
                    var bytes = FS.readFile(path);
                    if (bytes.length > WebStorage.journalLimit) throw new Error('too large');
                    entry.data = WebStorage.encode(bytes);
                }
                localStorage.setItem(WebStorage.journalPrefix + path, JSON.stringify(entry));
            } catch (e) {
                WebStorage.journalFrom = seq;
                console.debug('Journal stops until the next save: ' + path + ' (' + e + ')');
            }
        },
        // Applies the journal over the files loaded from IndexedDB.
        replay: function() {
            var entries = WebStorage.journal();
            entries.forEach(function(e) {
                if (e.path.indexOf(WebStorage.dir + '/') !== 0) return;
                try {
                    if (e.gone) {
                        var found = FS.analyzePath(e.path);
                        if (found.exists && !FS.isDir(found.object.mode)) FS.unlink(e.path);
                    } else if (e.dir) {
                        FS.mkdirTree(e.path);
                    } else if (typeof e.data === 'string') {
                        FS.mkdirTree(e.path.substring(0, e.path.lastIndexOf('/')));
                        FS.writeFile(e.path, WebStorage.decode(e.data));
                    }
                } catch (err) {
                    console.warn('Journal entry not replayed: ' + e.path + ' (' + err + ')');
                }
                WebStorage.seq = Math.max(WebStorage.seq, e.seq);
            });
            return entries.length;
        },
        // IndexedDB now holds every change up to entry `upTo`: those entries can go.
        forget: function(upTo) {
            WebStorage.journal().forEach(function(e) {
                if (e.seq <= upTo) localStorage.removeItem(WebStorage.journalPrefix + e.path);
            });
            if (WebStorage.journalFrom && WebStorage.journalFrom <= upTo) WebStorage.journalFrom = 0;
        },
        save: function() {
            if (WebStorage.timer) clearTimeout(WebStorage.timer);
            WebStorage.timer = 0;
            if (!WebStorage.mounted) return;
            if (WebStorage.busy) {
                WebStorage.again = true;
                return;
            }
            WebStorage.busy = true;
            var upTo = WebStorage.seq;
            FS.syncfs(false, function(err) {
                WebStorage.busy = false;
                if (err) {
                    console.warn('Saving the game data failed: ' + err);
                } else {
                    WebStorage.saves++;
                    try {
                        WebStorage.forget(upTo);
                    } catch (e) {
                        // The entries stay; replaying them again is harmless.
                    }
                }
                if (WebStorage.again) {
                    WebStorage.again = false;
                    WebStorage.save();
                } else {
                    var waiters = WebStorage.idleWaiters;
                    WebStorage.idleWaiters = [];
                    waiters.forEach(function(f) { f(); });
                }
            });
        },
        // Calls `done` once nothing is waiting to be saved.
        whenSaved: function(done) {
            if (!WebStorage.mounted || (!WebStorage.busy && !WebStorage.timer)) return done();
            WebStorage.idleWaiters.push(done);
            if (!WebStorage.busy) WebStorage.save();
        },
        tell: function(state) {
            Module['storageOwner'] = state;
            if (Module['onStorageOwner']) Module['onStorageOwner'](state);
        },
        // Asks for the lock; `how` is {} to wait for it or {steal: true}. `missed` runs when another
        // tab has it and `how` says not to wait.
        claim: function(how, missed) {
            return navigator.locks.request(WebStorage.lockName, how, function(lock) {
                if (!lock) return missed();
                return new Promise(function(resolve) {
                    WebStorage.release = resolve;
                    WebStorage.own();
                });
            }).catch(function(e) {
                // Taken from us (a tab that did not answer its release was overruled) or aborted.
                if (WebStorage.owner) WebStorage.resign(false, 'moved');
            });
        },
        // The lock if it is free. A reload's old page lets go of it only as it unloads, so a few
        // quick tries come before the page says another tab has it; after that a try every second
        // lets this tab load the saves by itself once that tab is closed.
        poll: function(tries) {
            if (WebStorage.owner || WebStorage.waiting) return;
            WebStorage.claim({ifAvailable: true}, function() {
                if (tries === 10) WebStorage.tell('elsewhere');
                setTimeout(function() { WebStorage.poll(tries + 1); }, tries < 10 ? 100 : 1000);
            });
        },
        own: function() {
            if (WebStorage.launched) {
                // This tab played before another took over: what it holds is stale. Start again and
                // take over at once.
                sessionStorage.setItem('slidetown-take-over', '1');
                location.reload();
                return;
            }
            WebStorage.owner = true;
            // A take-over still in the queue would be granted the next time the lock is free.
            var waiting = WebStorage.waiting;
            WebStorage.waiting = null;
            if (waiting) waiting.abort();
            WebStorage.tell('owner');
            WebStorage.load();
        },
        // Stops writing and hands the saves over once they are done; the page says why (`state`).
        resign: function(save, state) {
            WebStorage.owner = false;
            WebStorage.tell(state);
            if (state === 'moved') Module['_slidetown_storage_lost']();
            var release = WebStorage.release;
            WebStorage.release = null;
            var done = function() {
                WebStorage.mounted = false;
                if (release) release();
            };
            if (save) WebStorage.whenSaved(done);
            else done();
        },
        load: function() {
            var dir = WebStorage.dir;
            try {
                FS.mkdirTree(dir);
                FS.mount(IDBFS, {}, dir);
            } catch (e) {
                console.warn('No persistent storage: ' + e);
                WebStorage.launched = true;
                Module['_slidetown_storage_loaded'](0);
                return;
            }
            if (navigator.storage && navigator.storage.persist)
                navigator.storage.persist().then(function(granted) { Module['storagePersisted'] = granted; },
                                                 function() {});
            FS.syncfs(true, function(err) {
                if (err) console.warn('Loading the game data failed: ' + err);
                WebStorage.mounted = !err;
                var replayed = err ? 0 : WebStorage.replay();
                WebStorage.launched = true;
                Module['_slidetown_storage_loaded'](err ? 0 : 1);
                if (replayed) WebStorage.save();
            });
        },
        takeOver: function() {
            if (WebStorage.owner || !navigator.locks) return;
            if (WebStorage.waiting) return;
            var waiting = WebStorage.waiting = new AbortController();
            WebStorage.channel.postMessage('release');
            WebStorage.claim({signal: waiting.signal});
            // An owner that cannot answer (a frozen tab) is overruled after a while.
            setTimeout(function() {
                if (WebStorage.owner || WebStorage.waiting !== waiting) return;
                waiting.abort();
                WebStorage.claim({steal: true});
            }, 3000);
        },
    },

    slidetown_storage_mount__deps: ['$WebStorage', '$IDBFS'],
    slidetown_storage_mount: function(dirPtr) {
        WebStorage.dir = UTF8ToString(dirPtr);
        // This file system's rename over an existing file leaves the replaced file in its name table,
        // where it comes back once the new one is removed or renamed away: a deleted gallery journal
        // would reappear with its old contents. Removing the target first keeps the table right (the
        // files live in memory, so nothing can happen between the two steps).
        var rename = FS.rename;
        FS.rename = function(from, to) {
            var target = FS.analyzePath(to);
            if (target.exists && !FS.isDir(target.object.mode) && FS.analyzePath(from).exists &&
                target.object !== FS.analyzePath(from).object)
                FS.unlink(to);
            return rename(from, to);
        };
        Module['storageIdle'] = function() { return !WebStorage.timer && !WebStorage.busy; };
        Module['storageWhenSaved'] = WebStorage.whenSaved;
        Module['storageSaves'] = function() { return WebStorage.saves; };
        Module['storageTakeOver'] = WebStorage.takeOver;
        if (!navigator.locks || typeof BroadcastChannel === 'undefined') {
            // Without locks (an insecure address) there is no way to tell tabs apart: this one owns.
            WebStorage.owner = true;
            WebStorage.tell('owner');
            WebStorage.load();
            return;
        }
        var channel = WebStorage.channel = new BroadcastChannel(WebStorage.lockName);
        channel.onmessage = function(e) {
            if (e.data === 'release' && WebStorage.owner) WebStorage.resign(true, 'moved');
        };
        var again = false;
        try {
            again = sessionStorage.getItem('slidetown-take-over') === '1';
            sessionStorage.removeItem('slidetown-take-over');
        } catch (e) {
            // No session storage: the player takes over by hand.
        }
        if (again) WebStorage.takeOver();
        else WebStorage.poll(0);
    },

    // A file under the writable directory changed: journal it now, save it to IndexedDB soon.
    slidetown_storage_changed__deps: ['$WebStorage'],
    slidetown_storage_changed: function(pathPtr) {
        if (!WebStorage.owner || !WebStorage.mounted) return;
        WebStorage.note(UTF8ToString(pathPtr));
        // Coalesces a burst of writes (a settings store rewrite, a gallery re-ranking) into one save.
        if (WebStorage.timer) clearTimeout(WebStorage.timer);
        WebStorage.timer = setTimeout(WebStorage.save, 150);
    },

    slidetown_storage_save_now__deps: ['$WebStorage'],
    slidetown_storage_save_now: function() {
        if (WebStorage.owner) WebStorage.save();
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

    // The game has ended in this tab: once its data is saved, the saves are free for another tab.
    slidetown_quit__deps: ['$WebStorage'],
    slidetown_quit: function() {
        if (WebStorage.owner) WebStorage.resign(true, 'ended');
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

    slidetown_layout_outdated: function(outdated) {
        if (Module['onLayoutOutdated']) Module['onLayoutOutdated'](!!outdated);
    },

    slidetown_first_frame__deps: ['$WebAudio'],
    slidetown_first_frame: function() {
        Module['firstFrameTime'] = performance.now();
        if (WebAudio.markDrawn) WebAudio.markDrawn();
        if (Module['onFirstFrame']) Module['onFirstFrame']();
    },
});
