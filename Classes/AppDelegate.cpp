#include "AppDelegate.h"

#include "AudioManager.h"
#include "CityManager.h"
#include "GameConstants.h"
#include "GameManager.h"
#include "GameReport.h"
#include "HelpLayer.h"
#include "KeyboardControl.h"
#include "MainScene.h"
#include "RewardManager.h"
#include "SavedGameManager.h"
#include "ScreenShotManager.h"
#include "ServiceManager.h"
#include "StringManager.h"

#include "engine/core/Files.h"
#include "engine/core/Stage.h"
#include "engine/core/Texture.h"
#include "engine/core/TextureAtlas.h"
#include "engine/platform/Platform.h"

#include <string>
#include <vector>

namespace {

// The system may end a program in the background without another word: save on the way.
void saveGameInProgress() {
    if (auto* scene = dynamic_cast<MainScene*>(eng::stage().scene())) scene->saveGame();
}

} // namespace

AppDelegate::ResourceSet AppDelegate::resourceSetForHeight(float h) {
    if (h > 1024) return {"res/HDR", 2048.0f / 480.0f};
    if (h > 480) return {"res/HD", 1024.0f / 480.0f};
    return {"res/SD", 1.0f};
}

std::vector<std::pair<std::string, std::string>> AppDelegate::atlasGroups() {
    // What one screen draws shares atlas pages, so a frame binds few of them: the board with its
    // buttons (the menu's start buttons too) and the heads-up display, the menu's title, the city (buildings,
    // terrain, decorations and vehicles of the kind in play, and the menu's showcase city), the fireworks
    // over it (drawn above everything in the city), and the pop-ups. Every other picture of ui/ belongs to a
    // pop-up.
    return {{"fields/", "board"},
            {"ui/button_tilefield", "board"},
            {"ui/icon_tile_", "board"},
            {"ui/frame_score", "board"},
            {"ui/icon_best", "board"},
            {"ui/icon_cash", "board"},
            {"ui/icon_peoples", "board"},
            {"ui/title_nomoremoves", "board"},
            {"ui/title_perfect", "board"},
            {"ui/title.png", "menu"},
            {"ui/airplane", "menu"},
            {"ui/cloud", "menu"},
            {"ui/button_start_", "board"},
            {"ui/icon_start_", "board"},
            {"buildings/", "city"},
            {"fields/basic/", "city"},
            {"fields/farm/", "city"},
            {"envs/", "city"},
            {"vehicles/", "city"},
            {"items/", "city"},
            {"effects/build/", "city"},
            {"ui/main_build_", "city"},
            {"effects/fireworks/", "fireworks"},
            {"ui/", "popup"},
            {"effects/", "popup"}};
}

eng::TextureCache::PagePlans AppDelegate::atlasPlans(bool korean) {
    // A city keeps every reward's picture and the building dust for its whole game, and of its buildings
    // the pictures of the level they stand at, those of the next, which a growth step may give them, and
    // those of the level before, which buildings that have not jumped yet still show (older ones go when
    // the page needs their room); the menu's showcase stands on the basic fields.
    const std::vector<std::string> kept{"envs/", "vehicles/", "items/", "effects/build/"};
    std::vector<eng::TextureCache::PageAlternative> city{{{"fields/basic/", "ui/main_build_"}}};
    auto alternative = [&](std::vector<std::string> prefixes) {
        prefixes.insert(prefixes.end(), kept.begin(), kept.end());
        city.push_back({std::move(prefixes)});
    };
    constexpr int kLevels = 11; // the basic and farm towns' floor count
    for (const char* town : {"basic", "farm"}) {
        const std::string folder = std::string("buildings/") + town + "/";
        for (int level = 1; level < kLevels; ++level)
            alternative({std::string("fields/") + town + "/", folder + "build_",
                         folder + std::to_string(level - 1) + "f_", folder + std::to_string(level) + "f_",
                         folder + std::to_string(level + 1) + "f_"});
    }
    alternative({"fields/basic/", "buildings/build/"});

    // Every pop-up shows over the frames they share, and the options and the message box may come over any
    // screen; the board keeps the level-up's frames once a game has begun. In play the result screens come
    // (the clear screen and the game over one after the other); in the menu the help in the language in use
    // (where the frame keeps it small enough to share a page) or the gallery with a game's picture (263 x
    // 174 at the frame's scale at 9:16), which goes next to its frame; an empty gallery's picture is smaller.
    // The rewards' pictures never show.
    std::vector<eng::TextureCache::PageAlternative> popup;
    const std::vector<std::string> shared{"ui/frame_popup",  "ui/frame_overlay", "ui/frame_button_",
                                          "ui/icon_close",   "ui/button_scale",  "ui/button_switch_",
                                          "ui/pannel_scale", "ui/frame_levelup"};
    auto screen = [&](std::vector<std::string> prefixes, std::vector<eng::Size> room = {}) {
        prefixes.insert(prefixes.end(), shared.begin(), shared.end());
        popup.push_back({std::move(prefixes), std::move(room)});
    };
    screen({"ui/title_gameover", "ui/title_gameclear", "ui/record_ribbon", "effects/firework"});
    screen({HelpLayer::getPictureName(korean)});
    screen({"ui/arrow_"}, {{263, 174}});
    return {{"city", city}, {"popup", popup}};
}

eng::TextureCache::LabelRoom AppDelegate::atlasLabelRoom() {
    // The pop-ups' labels shown at once, the most being the clear screen under a level-up: the level-up's
    // title and comment (three quarters of its frame wide at most; their text measured 24 and 20 high)
    // and the high-score line (its text measured 184 x 24).
    return {{"popup", {{228, 25}, {228, 21}, {188, 25}}}};
}

std::vector<std::string> AppDelegate::keptAtlasGroups() {
    // Every game shows these again. The menu's title is not shown in play, where its page would only add
    // to the memory.
    return {"board", "city", "fireworks", "popup"};
}

bool AppDelegate::onLaunch() {
    auto& stage = eng::stage();
    StringManager::getInstance()->initManager();
    ServiceManager::getInstance()->initManager();

    if (stage.viewTitle().empty()) stage.setViewTitle(StringManager::getInstance()->getString("gamename"));
    stage.setAnimationInterval(1.0 / 60);
    stage.setDisplayStats(false);

    stage.setDesignResolution({320, 480});
    ResourceSet set = resourceSetForHeight(stage.frameSize().height);
    stage.setContentScaleFactor(set.contentScale);
    // Pictures with words in them have a Korean version of the same name in the set's language folder.
    std::vector<std::string> searchPaths;
    if (eng::platform().device().isKorean())
        searchPaths.push_back(std::string(set.folder) + "/" + kKoreanArtFolder);
    searchPaths.push_back(set.folder);
    eng::files().setSearchPaths(std::move(searchPaths));
    eng::textureCache().setAtlasGroups(atlasGroups());
    eng::textureCache().planPages("atlas.txt", atlasPlans(eng::platform().device().isKorean()),
                                  atlasLabelRoom());
    eng::textureAtlas().keepPages(keptAtlasGroups());

    AudioManager::getInstance()->initManager();
    CityManager::getInstance()->initManager();
    RewardManager::getInstance()->initManager();
    ScreenShotManager::getInstance()->initManager();
    GameManager::getInstance()->initManager();
    SavedGameManager::getInstance()->initManager();

    auto scene = MainScene::create();
    GameReport::install(scene.get());
    KeyboardControl::install();
    stage.runScene(std::move(scene));
    return true;
}

void AppDelegate::onBackground() {
    saveGameInProgress();
    eng::stage().stopLoop();
    AudioManager::getInstance()->pauseMusic(true);
}

void AppDelegate::onForeground() {
    eng::stage().startLoop();
    AudioManager::getInstance()->resumeMusic(true);
}

void AppDelegate::onTerminate() {
    saveGameInProgress();
    eng::platform().worker().finish();
}
