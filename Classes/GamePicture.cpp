/*
 * Loads a picture, scales it to a box's width and places it by its anchor, returning null if it
 * can't.
 */
#include "GamePicture.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

std::unique_ptr<eng::Sprite> GamePicture::createFitted(const std::string& name, eng::Size box,
                                                       eng::Vec2 anchor, const char* missingFormat) {
    if (name.empty() || !eng::files().isResourceFile(name)) {
        eng::warnf(missingFormat, name.c_str());
        return nullptr;
    }
    auto picture = eng::Sprite::create(name);
    if (!picture) return nullptr;
    picture->setAnchorPoint(anchor);
    // Both axes take the width's scale, so the height may differ from the box: a 400-wide picture
    // in a 200-wide box gets 0.5.
    if (picture->contentSize().width > 0) picture->setScale(box.width / picture->contentSize().width);
    picture->setPosition(box.width * anchor.x, box.height * anchor.y);
    return picture;
}
