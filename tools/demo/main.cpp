// slidetown_demo: the engine's demo scene in a window or headless (same options as the game).
#include "DemoScene.h"

#include "engine/core/Application.h"
#include "engine/core/Stage.h"
#include "engine/platform/Main.h"

namespace {

class DemoApp : public eng::Application {
public:
    bool onLaunch() override {
        eng::Stage& st = eng::stage();
        st.setViewTitle("Slidetown engine demo");
        st.setDesignResolution({320, 480});
        st.runScene(demo::createDemoScene());
        return true;
    }
    void onBackground() override { eng::stage().stopLoop(); }
    void onForeground() override { eng::stage().startLoop(); }
};

} // namespace

int main(int argc, char** argv) {
    DemoApp app;
    return eng::runMain(argc, argv, app);
}
