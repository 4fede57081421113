/*
 * Hands links to an external opener program and shared text to the SDL clipboard, and picks the
 * user's language. Each started opener's pid is kept so that its exit status can be collected
 * later, without the game waiting for it.
 */
#include "engine/platform/sdl/SdlHost.h"

#include "engine/core/Log.h"
#include "engine/platform/Device.h"

#include <SDL2/SDL.h>

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace eng {

SdlHost::~SdlHost() {
    reap();
}

void SdlHost::reap() {
    // With WNOHANG, waitpid gives 0 while the child still runs, so only those pids stay; an exited
    // child (its pid) or an error (-1) drops out.
    std::erase_if(_children, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

bool SdlHost::openUrl(const std::string& url) {
    reap();
    if (!isOpenableUrl(url)) {
        log(LogLevel::Warning, "Refusing to open link: %s", url.c_str());
        return false;
    }
    // The link is one argument of its own: no shell ever parses it.
    std::string prog = _opener, arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    // Returns the error number itself rather than setting errno, so the log uses rc.
    int rc = posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        log(LogLevel::Warning, "Could not start %s for %s: %s", prog.c_str(), url.c_str(), std::strerror(rc));
        return false;
    }
    _children.push_back(pid);
    log(LogLevel::Info, "Open link: %s", url.c_str());
    return true;
}

void SdlHost::shareText(const std::string& text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(text.c_str()) == 0)
        log(LogLevel::Info, "Share (copied to the clipboard): %s", text.c_str());
    else
        log(LogLevel::Info, "Share: %s", text.c_str());
}

std::string detectDeviceLanguage() {
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        std::string lang = locales[0].language ? locales[0].language : "";
        SDL_free(locales);
        if (!lang.empty()) return normalizeLanguage(lang);
    }
    return languageFromEnvironment();
}

} // namespace eng
