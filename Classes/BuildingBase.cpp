/*
 * Shared ground for the buildings of a city: it picks picture paths by city type, puts scaled
 * pictures on the lot, and animates their appearance, the build dust and a refusal shake. Added
 * pictures belong to the node as children, while raw pointers such as _buildEffect only refer to
 * them and must be cleared on removal. In instant mode pictures appear at once and no dust is
 * made.
 */
#include "BuildingBase.h"

#include "Orvantis.h"

#include "engine/core/Actions.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

#include <vector>

namespace {
constexpr int kBuildEffectFrames = 16;
}

void BuildingBase::initialize(CityData* city) {
    _city = city;
    _left = eng::random().integer(0, 1) == 1;
}

std::string BuildingBase::getPathPrefix() const {
    return getPathPrefix(_city ? _city->getCityType() : CityData::CITYTYPE_NONE);
}

// Any kind other than farm and skyscape, including the one used when there is no city, falls back
// to "basic"; skyscape pictures live under "build", as in buildings/build/build_base.png.
std::string BuildingBase::getPathPrefix(int kind) {
    if (kind == CityData::CITYTYPE_FARM) return "farm";
    if (kind == CityData::CITYTYPE_SKYSCAPE) return "build";
    return "basic";
}

std::string BuildingBase::getBaseFrameName() const {
    return getBaseFrameName(_city ? _city->getCityType() : CityData::CITYTYPE_NONE);
}

std::string BuildingBase::getBaseFrameName(int kind) {
    return "buildings/" + getPathPrefix(kind) + "/build_base.png";
}

eng::Sprite* BuildingBase::addPicture(const std::string& name, const char* message, float widthFactor,
                                      float y, int z, bool invisible) {
    if (!eng::files().isResourceFile(name)) {
        // The message serves as the format string, so it must hold exactly one %s, for the file
        // name.
        eng::warnf(message, name.c_str());
        return nullptr;
    }
    auto sprite = eng::Sprite::create(name);
    if (!sprite) return nullptr;
    eng::Size cs = contentSize();
    sprite->setAnchorPoint({0.5f, 0.0f});
    if (sprite->contentSize().width > 0)
        sprite->setScale(cs.width * widthFactor / sprite->contentSize().width);
    sprite->setPosition(cs.width * 0.5f, y);
    if (invisible) sprite->setVisible(false);
    return addChild(std::move(sprite), z);
}

// Taking the pointer by reference clears the caller's own copy, so a second call does nothing
// instead of touching a removed node.
void BuildingBase::removePicture(eng::Sprite*& picture) {
    if (!picture) return;
    picture->removeFromParent();
    picture = nullptr;
}

void BuildingBase::showBuilding(eng::Node* picture) {
    if (!picture) return;
    if (_instant) {
        picture->setVisible(true);
        return;
    }
    // The full height is read before it is zeroed, as it is the target the elastic stretch grows
    // back to.
    float s = picture->scaleY();
    picture->setScaleY(0);
    picture->setVisible(true);
    picture->runAction(eng::Spawn::create(
        eng::EaseElasticOut::create(eng::ScaleTo::create(0.5, picture->scaleX(), s), 0.3),
        eng::Sequence::create(eng::DelayTime::create(0.1), ORVANTIS::ShakeTo::create(0.2f, 1.0f))));
}

std::vector<std::string> BuildingBase::getBuildEffectPictures() {
    std::vector<std::string> names;
    for (int n = 1; n <= kBuildEffectFrames; ++n)
        names.push_back("effects/build/frame_" + std::to_string(n) + ".png");
    return names;
}

void BuildingBase::showBuildEffect(float delay) {
    if (_type == BUILDINGTYPE_EMPTY || _instant) return;
    std::vector<std::string> names = getBuildEffectPictures();
    const std::string& first = names.front();
    if (!eng::files().isResourceFile(first)) return;
    auto effect = eng::Sprite::create(first);
    if (!effect) return;
    // A new build replaces dust still settling from the previous one.
    removePicture(_buildEffect);

    eng::Size cs = contentSize();
    float width = cs.width * 1.75f;
    float lift = 0;
    if (_type == BUILDINGTYPE_LARGE) {
        // On a lot 100 wide the dust is 175 wide, and 350 for a large building.
        width *= 2;
        lift = cs.height * 0.7f;
    }
    effect->setAnchorPoint({0.5f, 0.5f});
    if (effect->contentSize().width > 0) effect->setScale(width / effect->contentSize().width);
    effect->setPosition(cs.width * 0.5f, cs.height + lift);
    // Transparent from the start, so the first frame doesn't show while the delay runs.
    effect->setOpacity(0);
    _buildEffect = addChild(std::move(effect), -1);

    auto animation = eng::Animation::fromNames(names, 0.1);
    // Removal comes last in the sequence, after both the frames and the fade have ended.
    _buildEffect->runAction(eng::Sequence::create(
        eng::DelayTime::create(delay),
        eng::Spawn::create(eng::Animate::create(animation), eng::FadeTo::create(0.8, 255)),
        eng::CallFunc::create([this] { showBuildEffectDone(); })));
}

void BuildingBase::showBuildEffectDone() {
    removePicture(_buildEffect);
}

void BuildingBase::showLimitBuilding() {
    for (eng::Node* child : children()) {
        // Dust still settling from the last build runs out; stopped, it would hang there for good.
        if (child == _buildEffect) continue;
        // Stopping first keeps repeated calls from piling one shake on another.
        child->stopAllActions();
        child->runAction(ORVANTIS::ShakeTo::create(0.2f, 1.0f));
    }
}
