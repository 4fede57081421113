// What the host platform calls on the game: launch finished, background, foreground, and the end of
// the process when there is still time to save (window closed, SIGTERM, the script's quit).
#pragma once

namespace eng {

class Application {
public:
    virtual ~Application() = default;
    // Builds everything and runs the first scene; the return value reports success.
    virtual bool onLaunch() = 0;
    virtual void onBackground() = 0;
    virtual void onForeground() = 0;
    virtual void onTerminate() {}
};

} // namespace eng
