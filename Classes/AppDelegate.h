// The application object: the launch sequence, and what happens on background and foreground.
#pragma once

#include "engine/core/Application.h"
#include "engine/core/Texture.h"

#include <string>
#include <utility>
#include <vector>

class AppDelegate : public eng::Application {
public:
    bool onLaunch() override;
    void onBackground() override;
    void onForeground() override;
    // The game in progress is saved and the writes finish before the process ends.
    void onTerminate() override;

    // The resource folder and content scale for a frame height (exposed for tests).
    struct ResourceSet {
        const char* folder;
        float contentScale;
    };
    static ResourceSet resourceSetForHeight(float frameHeight);
    // Picture name prefixes and the atlas group of the pictures under each.
    static std::vector<std::pair<std::string, std::string>> atlasGroups();
    // What the city's and the pop-ups' pages hold at once (see TextureCache::planPages), the help in the
    // language of `korean`; the other groups hold all their pictures at once.
    static eng::TextureCache::PagePlans atlasPlans(bool korean);
    // The labels each group's page keeps room for (see TextureCache::planPages).
    static eng::TextureCache::LabelRoom atlasLabelRoom();
    // The groups whose page keeps its storage between games (see TextureAtlas::keepPages).
    static std::vector<std::string> keptAtlasGroups();
};
