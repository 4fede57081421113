// The GLES 2.0 renderer: draws a DrawList in order, batching quads so that a new draw call starts only
// when the texture (an atlas page for packed pictures) or the blend mode changes, from one vertex
// upload per list; uploads textures on first use (again when their version changes, only the changed
// rows when it can) and deletes them through Texture::onRelease; renders into an offscreen target and
// reads it back as an RGBA image. Needs a current GLES 2 context; knows nothing of SDL.
#pragma once

#include "engine/core/DrawList.h"
#include "engine/core/Image.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace eng {

class Node;
class Texture;

// Quads in one draw call at most: GLES 2 indexes with 16 bits, and 4096 keep the index buffer small.
inline constexpr int kMaxBatchQuads = 4096;

// The renderer's shader program: attributes aPos (0), aUv (1) and aColor (2, normalised bytes);
// uniforms uView (origin x, origin y, 2 / width, 2 / height) and uTex. The caller owns it; 0 (logged)
// when it does not compile or link. Shared with the frame benchmark's reference batcher.
uint32_t createQuadProgram();
// An index buffer of kMaxBatchQuads quads whose corners come as bottom-left, bottom-right, top-left,
// top-right (two triangles each); the caller owns it.
uint32_t createQuadIndexBuffer();

struct RenderStats {
    int drawCalls = 0;
    int textureBinds = 0;
    int vertices = 0;
    int quads = 0;
    int uploadedPixels = 0; // texture pixels sent to the GPU
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Compiles the shader and makes the buffers; false (logged) when the context cannot.
    bool init();
    bool ready() const { return _program != 0; }

    // Starts a frame on the current framebuffer: viewport in pixels, cleared to `clear`, stats reset.
    void beginFrame(int x, int y, int width, int height, Color4B clear);
    // Draws the list so that the design rectangle `view` fills the viewport. Adds to the stats.
    void draw(const DrawList& list, const Rect& view);
    // What the frame drew since beginFrame.
    const RenderStats& stats() const { return _stats; }
    // After a frame is on screen: pictures made ready for later frames (atlas pages' new pieces,
    // pictures of their own that the loader has decoded) go to the GPU, kUploadAheadPixels a frame
    // (a large piece in bands of rows; a texture's new storage alone), so that the frame that first
    // shows them has nothing left to send. Counts in stats().
    void uploadAhead();

    // Renders the list's `view` rectangle into an image of (view size × scale) pixels: straight alpha,
    // rows top to bottom, `clear` where nothing was drawn. nullopt (logged) when the target cannot be
    // made. With `raw`, the pixels stay as GL reads them (see finishReadBack).
    std::optional<Image> renderToImage(const DrawList& list, const Rect& view, float scale,
                                       Color4B clear = {0, 0, 0, 0}, bool raw = false);
    // The node and its subtree in its parent's space, cropped to the box of what it draws.
    std::optional<Image> renderNode(Node& node, float scale, bool raw = false);

    // renderToImage in two halves, so that the GPU can draw between them: an offscreen target drawn
    // and flushed, and its read-back, which also deletes it (read every target drawn).
    struct Offscreen {
        unsigned framebuffer = 0, texture = 0;
        int width = 0, height = 0;
    };
    std::optional<Offscreen> drawOffscreen(const DrawList& list, const Rect& view, float scale,
                                           Color4B clear);
    Image readOffscreen(const Offscreen& target, bool raw);
    // The target's rows [y, y + rows) counted from the bottom, as GL reads them; freeOffscreen once
    // done with it.
    Image readOffscreenRows(const Offscreen& target, int y, int rows);
    void freeOffscreen(const Offscreen& target);
    // drawOffscreen for renderNode's box of the node.
    std::optional<Offscreen> drawNode(Node& node, float scale);

    // The largest side of a texture or offscreen target.
    int maxTextureSize() const { return _maxTextureSize; }
    // Bytes of every texture uploaded and still alive.
    static size_t textureBytes();

private:
    // Uploads when needed (the pieces up to `budget` pixels; all when it is negative) and binds; false
    // when the texture has no pixels.
    bool bindTexture(Texture* tex, long budget = -1);
    // Sends what the texture has waiting: the whole picture when it is new, what the GPU had when it
    // grew, then its pieces, as many as the budget allows; the pixels sent.
    long upload(Texture* tex, long budget = -1);
    // A grown atlas page: a texture of the new size with the old content copied in.
    void regrow(Texture* tex);
    // A compacted atlas page: its pictures copied in from the page they were on.
    void copyIn(Texture* tex);
    static void setTextureParameters();
    static constexpr long kUploadAheadPixels = 1 << 20;
    void setBlend(BlendMode mode, bool opaque);

    uint32_t _program = 0;
    int _locProjection = -1, _locSampler = -1;
    uint32_t _vbo = 0, _ibo = 0;
    int _maxTextureSize = 2048;
    struct GpuVertex {
        float x, y, u, v;
        uint8_t r, g, b, a;
    };
    std::vector<GpuVertex> _batch;
    // Quads of one texture and blend in a row.
    struct Run {
        Texture* texture;
        BlendMode blend;
        bool opaque; // nothing of the target shows through: drawn without blending
        bool send;   // a picture of the run is not on the GPU yet: what the texture has waiting is sent
        int firstQuad, quads;
    };
    std::vector<Run> _runs;
    // The pixels of pictures sent since the frame began, freed after it (see upload).
    std::vector<Image> _sentPictures;
    uint32_t _boundId = 0;
    BlendMode _blend = BlendMode::Normal;
    bool _opaque = false;
    bool _blendSet = false;
    RenderStats _stats;
};

} // namespace eng
