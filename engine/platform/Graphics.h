// What the game asks of the GPU outside the frame: render a node into a picture (the gallery's
// snapshots). The GL backend provides it; without one every request fails and says so.
#pragma once

#include "engine/core/Image.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace eng {

class Node;

using PngTexts = std::vector<std::pair<std::string, std::string>>;

class Graphics {
public:
    virtual ~Graphics() = default;
    // The node and its children in the node's parent space, cropped to what they draw, at `scale`
    // pixels per design unit; straight alpha, transparent where nothing was drawn.
    virtual std::optional<Image> renderNode(Node& node, float scale) = 0;
    // A picture as read back from the GPU, GL's bottom-up rows and premultiplied alpha while `raw`
    // (finishReadBack, or a PngEncoder, makes renderNode's picture of it, without GL).
    struct ReadBack {
        Image image;
        bool raw = false;
    };
    // renderNode with the conversion left for later.
    virtual std::optional<ReadBack> readBackNode(Node& node, float scale);
    // The node drawn now and read back later, so that the GPU draws in between, a band of rows at a
    // time, so that the picture is never held whole beside what it was drawn into: each call of
    // `read`, on the frame thread (a frame later, and later again), gives the next `rows` rows from
    // the top as readBackNode would have them (while raw, the band's rows bottom up); nullopt once
    // nothing is left or the read-back failed. Empty when the drawing failed.
    struct Capture {
        int width = 0, height = 0;
        std::function<std::optional<ReadBack>(int rows)> read;
        explicit operator bool() const { return static_cast<bool>(read); }
    };
    virtual Capture captureNode(Node& node, float scale);
    // renderNode and then a PNG file with alpha; true when the file was written.
    bool saveNodeAsPng(Node& node, const std::string& path, float scale = 1.0f);
};

// No GPU: renderNode always fails (logged).
class NullGraphics : public Graphics {
public:
    std::optional<Image> renderNode(Node& node, float scale) override;
};

// Encodes with the given text chunks (keyword → text) and writes atomically; false (logged) on failure.
bool savePng(const Image& image, const std::string& path, const PngTexts& texts = {});
// The same for PNG data already encoded (empty: encoding failed).
bool writePng(std::string png, const std::string& path, const PngTexts& texts = {});

} // namespace eng
