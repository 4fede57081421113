// The JavaScript side of the web backend (library_web.js), as C functions. Only the web backend's
// sources include this; the game never sees the browser.
#pragma once

extern "C" {
// WebAudio
int slidetown_audio_init();
void slidetown_audio_play(int id, const char* url, float volume);
void slidetown_audio_stop(int id);
void slidetown_audio_pause(int id);
void slidetown_audio_resume(int id);
void slidetown_audio_uncache(const char* url);
// The writable directory: IDBFS mounted at `dir`, loaded before the game starts once this tab owns
// the saves (slidetown_storage_loaded). A change is journaled at once and saved soon after.
void slidetown_storage_mount(const char* dir);
void slidetown_storage_changed(const char* path);
void slidetown_storage_save_now();
// Host
int slidetown_open_url(const char* url);
void slidetown_share(const char* text);
void slidetown_language(char* buf, int size);
void slidetown_show_leaderboards(const char* json);
void slidetown_first_frame();
// The page's shape has (1) or no longer has (0) another layout than the game's: the page starts again.
void slidetown_layout_outdated(int outdated);
// One log line to console.debug, .log, .warn or .error by its level (0 to 3).
void slidetown_console(int level, const char* text);
// The game asked to end: a page cannot close its tab, so the page says goodbye instead.
void slidetown_quit();
}
