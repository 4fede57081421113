/*
 * Draws lists of textured quads with GLES 2, to the screen or into offscreen textures that can be
 * read back as images. init needs a current context and comes before any drawing. A frame is
 * beginFrame, then draw, which gathers quads into runs and has bindTexture upload what they need,
 * then uploadAhead, which spends a pixel budget on textures still waiting. These steps share the
 * bind cache (_boundId), the statistics and the list of sent pictures, whose memory is released
 * late. Offscreen drawing runs the same beginFrame and draw on another framebuffer and puts the
 * previous one back.
 */
#include "engine/render/Renderer.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/PictureLoader.h"
#include "engine/core/Texture.h"
#include "engine/core/TextureAtlas.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>

namespace eng {
namespace {

// Maps the view rectangle to clip space: with origin 0 and width 800, x = 0 gives -1 and x = 800
// gives 800 × 2/800 - 1 = 1. The smallest y of the view lands on the bottom row of the target.
const char* kVertexShader = R"(
attribute vec2 aPos;
attribute vec2 aUv;
attribute vec4 aColor;
uniform vec4 uView; // origin x, origin y, 2 / width, 2 / height
varying vec2 vUv;
varying vec4 vColor;
void main() {
    gl_Position = vec4((aPos - uView.xy) * uView.zw - 1.0, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
}
)";

const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D uTex;
varying vec2 vUv;
varying vec4 vColor;
void main() {
    gl_FragColor = texture2D(uTex, vUv) * vColor;
}
)";

// Returns 0 when the source does not compile, with the driver's message logged and the shader
// object already deleted, so the caller has nothing to free for it.
GLuint compile(GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetShaderInfoLog(s, sizeof info, nullptr, info);
        log(LogLevel::Error, "Shader does not compile: %s", info);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Texture ids the renderer deleted since the last bind; the bind cache must forget them.
bool gTextureDeleted = false;
// Bytes held by each live texture the renderer uploaded.
std::unordered_map<uint32_t, size_t> gTextureBytes;

} // namespace

Renderer::Renderer() = default;

Renderer::~Renderer() {
    // The pages kept for good go while the context is there to delete them; textures outliving the
    // context must not call into GL any more.
    textureAtlas().dropKeptPages();
    Texture::onRelease = nullptr;
    // With the hook gone, textures released later no longer erase their own entries, so the table
    // is emptied here.
    gTextureBytes.clear();
    if (_program) glDeleteProgram(_program);
    if (_vbo) glDeleteBuffers(1, &_vbo);
    if (_ibo) glDeleteBuffers(1, &_ibo);
}

// Both shaders are compiled before either is checked, so errors in both reach the log. Returns 0
// on failure with nothing left allocated; otherwise the caller owns the program.
uint32_t createQuadProgram() {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    // Locations take effect at link time, so they are bound before it. draw relies on these
    // numbers: 0 position, 1 texture coordinates, 2 colour.
    glBindAttribLocation(prog, 0, "aPos");
    glBindAttribLocation(prog, 1, "aUv");
    glBindAttribLocation(prog, 2, "aColor");
    glLinkProgram(prog);
    // Attached shaders are only marked for deletion here; GL frees them together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetProgramInfoLog(prog, sizeof info, nullptr, info);
        log(LogLevel::Error, "Shader program does not link: %s", info);
        glDeleteProgram(prog);
        return 0;
    }
    return prog;
}

// Quad q uses vertices 4q to 4q + 3 as two triangles sharing the edge between corners 1 and 2:
// quad 1 gives 4, 5, 6 and 6, 5, 7. Indices are 16-bit, so kMaxBatchQuads may be at most 16384,
// whose last index is 65535.
uint32_t createQuadIndexBuffer() {
    std::vector<GLushort> indices;
    indices.reserve(kMaxBatchQuads * 6);
    for (int q = 0; q < kMaxBatchQuads; ++q) {
        auto b = static_cast<GLushort>(q * 4);
        for (GLushort i :
             {b, GLushort(b + 1), GLushort(b + 2), GLushort(b + 2), GLushort(b + 1), GLushort(b + 3)})
            indices.push_back(i);
    }
    GLuint ibo = 0;
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                 indices.data(), GL_STATIC_DRAW);
    return ibo;
}

bool Renderer::init() {
    _program = createQuadProgram();
    if (!_program) return false;
    _locProjection = glGetUniformLocation(_program, "uView");
    _locSampler = glGetUniformLocation(_program, "uTex");
    _ibo = createQuadIndexBuffer();
    glGenBuffers(1, &_vbo);
    _batch.reserve(kMaxBatchQuads * 4);

    GLint maxTex = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
    GLint maxView[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxView);
    // A texture can also be a render target here, so the limit must suit textures and viewports
    // alike: 8192 for textures with a 4096 × 8192 viewport gives 4096.
    _maxTextureSize = std::max(64, std::min({maxTex, maxView[0], maxView[1]}));
    textureAtlas().setMaxPageSide(_maxTextureSize);

    // Called with the GL name of a texture being released. GL may hand the same name out again,
    // and a bind cache still holding it would then skip a bind that is needed; the flag makes
    // bindTexture forget it.
    Texture::onRelease = [](uint32_t id) {
        GLuint name = id;
        glDeleteTextures(1, &name);
        gTextureBytes.erase(id);
        gTextureDeleted = true;
    };
    // Any GL error raised during the set-up fails the start, and so does one still pending from
    // before this call.
    return glGetError() == GL_NO_ERROR;
}

void Renderer::beginFrame(int x, int y, int width, int height, Color4B clear) {
    _stats = {};
    _sentPictures.clear();
    glViewport(x, y, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // glClear respects the scissor box, so a scissor test left on would leave part of the target
    // uncleared.
    glDisable(GL_SCISSOR_TEST);
    // The target holds premultiplied colour (see setBlend), so the clear colour is premultiplied too.
    float a = clear.a / 255.0f;
    glClearColor(clear.r / 255.0f * a, clear.g / 255.0f * a, clear.b / 255.0f * a, a);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Brings the bound texture up to date and returns the pixels sent. The budget counts pixels:
// negative means no limit, and 0 sends no pieces. It limits pieces only; a full upload goes whole.
// Storage comes first, then copies from another page, then pieces, because the later steps write
// into what the earlier ones made. Row 0 on the GPU is the image's row firstRow, hence the y0
// subtracted below.
long Renderer::upload(Texture* tex, long budget) {
    int w = tex->storedWidth(), h = tex->rowCount(), y0 = tex->firstRow();
    long sent = 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A width of 0 marks a name that bindTexture has just generated and that has no storage yet.
    if (tex->needsFullUpload() || tex->gpu.width == 0) {
        const Image& img = tex->image();
        // Without pixels (a new atlas page) the content stays undefined: only what pieces write is
        // ever drawn.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     img.empty() ? nullptr : img.at(0, y0));
        if (!img.empty()) sent += static_cast<long>(w) * h;
        gTextureBytes[tex->gpu.id] = static_cast<size_t>(w) * h * 4;
        tex->gpu.width = w, tex->gpu.height = h;
    } else if (tex->gpu.width != w || tex->gpu.height != h) {
        regrow(tex);
    }
    if (!tex->copies().empty()) copyIn(tex);
    size_t pieces = 0;
    int rows = 0; // of a piece sent in part
    for (const Texture::Piece& p : tex->pieces()) {
        if (budget >= 0 && sent >= budget) break;
        const int width = p.pixels.width, left = p.pixels.height - p.rowsSent;
        // Within a budget a large piece goes up in bands of rows, the rest in later frames.
        int band = left;
        // With 1000 pixels left and a piece 300 wide and 10 high, 1000 / 300 gives a band of 3
        // rows. At least one row goes up, so a piece wider than the budget still advances,
        // overshooting by less than one row.
        if (budget >= 0)
            band = static_cast<int>(std::clamp<long>((budget - sent) / std::max(width, 1), 1, left));
        glTexSubImage2D(GL_TEXTURE_2D, 0, p.x, p.y - y0 + p.rowsSent, width, band, GL_RGBA, GL_UNSIGNED_BYTE,
                        p.pixels.at(0, p.rowsSent));
        sent += static_cast<long>(width) * band;
        if (band < left) {
            // This piece does not count as done: markUploaded gets the number of whole pieces and,
            // separately, the rows sent of the one after them.
            rows = band;
            break;
        }
        ++pieces;
    }
    // Freeing a large picture unmaps it, which waits on every CPU the process ran on: done once the
    // frame is on screen.
    if (Image sentPixels = tex->markUploaded(pieces, rows); !sentPixels.empty())
        _sentPictures.push_back(std::move(sentPixels));
    _stats.uploadedPixels += static_cast<int>(sent);
    return sent;
}

// GL cannot resize a texture and keep its content, so a new one is made at the stored size, filled
// from the old one and put in its place. The texture's GL name changes here, and the new one is
// left bound for the rest of upload.
void Renderer::regrow(Texture* tex) {
    int w = tex->storedWidth(), h = tex->storedHeight();
    GLuint old = tex->gpu.id, grown = 0;
    glGenTextures(1, &grown);
    glBindTexture(GL_TEXTURE_2D, grown);
    setTextureParameters();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // What the GPU has is copied over through a framebuffer reading the old texture.
    GLint prevFbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, old, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, std::min(w, tex->gpu.width),
                            std::min(h, tex->gpu.height));
    else
        log(LogLevel::Error, "An atlas page could not grow on the GPU: its pictures are lost");
    // An upload can happen in the middle of drawOffscreen, whose framebuffer must be the target
    // again before the next draw call.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &old);
    // The old name was deleted directly and not through Texture::onRelease, so its byte count is
    // moved to the new name by hand.
    gTextureBytes.erase(old);
    gTextureBytes[grown] = static_cast<size_t>(w) * h * 4;
    tex->gpu.id = grown;
    tex->gpu.width = w, tex->gpu.height = h;
    _boundId = grown;
}

// Fills the bound texture with rectangles of its copy source, GPU to GPU. The source is read
// through a framebuffer, so it need not be bound and the destination stays bound.
void Renderer::copyIn(Texture* tex) {
    Texture* source = tex->copySource();
    if (source && source->gpu.id) {
        GLint prevFbo = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source->gpu.id, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            // The source rectangles exclude x1 and y1: from x0 = 10 to x1 = 74 is 64 pixels wide.
            for (const Texture::Copy& c : tex->copies())
                glCopyTexSubImage2D(GL_TEXTURE_2D, 0, c.x, c.y, c.from.x0, c.from.y0, c.from.x1 - c.from.x0,
                                    c.from.y1 - c.from.y0);
        } else {
            log(LogLevel::Error, "An atlas page could not be compacted on the GPU: its pictures are lost");
        }
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
        glDeleteFramebuffers(1, &fbo);
    }
    // Reached also when there was no source or the framebuffer was incomplete, so the copies are
    // not tried again on the next upload.
    tex->copiesDone();
}

// Applies to the texture bound at the moment. GL's default minifying filter expects mipmaps, and a
// texture without them would sample as black.
void Renderer::setTextureParameters() {
    // Non-power-of-two sizes are fine in GLES 2 with clamping and no mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Binds the texture, creating it on first use, and uploads what is pending within the budget (see
// upload). False means it has no area and nothing was bound, so the caller must skip drawing with
// it.
bool Renderer::bindTexture(Texture* tex, long budget) {
    if (!tex || tex->storedWidth() <= 0 || tex->storedHeight() <= 0) return false;
    if (gTextureDeleted) {
        gTextureDeleted = false;
        _boundId = 0;
    }
    if (tex->gpu.id == 0) {
        GLuint id = 0;
        glGenTextures(1, &id);
        // The zero size makes upload allocate the storage.
        tex->gpu = {id, 0, 0, 0};
        glBindTexture(GL_TEXTURE_2D, id);
        ++_stats.textureBinds;
        _boundId = id;
        setTextureParameters();
        upload(tex, budget);
        return true;
    }
    if (_boundId != tex->gpu.id) {
        glBindTexture(GL_TEXTURE_2D, tex->gpu.id);
        ++_stats.textureBinds;
        _boundId = tex->gpu.id;
    }
    // Comes after the bind, since upload writes into whichever texture is bound. A texture sent
    // only in part can still be drawn from; draw asks for no limit when a picture it shows is
    // missing.
    if (tex->gpu.version != tex->version()) upload(tex, budget);
    return true;
}

// Meant for after the frame's drawing: sends pending pixels early, atlas pages first and then
// loaded pictures, so that later frames need not upload them in full while drawing.
void Renderer::uploadAhead() {
    _sentPictures.clear();
    long budget = kUploadAheadPixels;
    auto send = [&](Texture& t) {
        if (budget <= 0 || (t.gpu.id != 0 && t.gpu.version == t.version())) return;
        // New storage (a texture made, a page grown) costs the driver its whole area, which llvmpipe
        // clears: only the first thing a frame sends, and nothing else with it.
        const bool storage = t.needsStorage();
        // Something was already sent this frame, so the allocation waits for a later frame that
        // can start with it.
        if (storage && budget < kUploadAheadPixels) return;
        int before = _stats.uploadedPixels;
        // With new storage the budget is 0, so no pieces follow, and the line below then uses up
        // the whole allowance. Otherwise the statistics tell how much was really sent.
        bindTexture(&t, storage ? 0 : budget);
        budget -= storage ? kUploadAheadPixels : _stats.uploadedPixels - before;
    };
    for (auto& page : textureAtlas().pages())
        send(page->texture());
    for (auto& tex : pictureLoader().awaitingUpload())
        send(*tex);
    _sentPictures.clear();
}

void Renderer::setBlend(BlendMode mode, bool opaque) {
    // Between two opaque runs the mode does not matter, as blending is off. After an opaque run a
    // blended one sets its function again, even for the same mode.
    if (_blendSet && opaque == _opaque && (opaque || mode == _blend)) return;
    // An opaque quad gives the same pixels without blending, and llvmpipe fills it without reading
    // the target.
    if (!_blendSet || opaque != _opaque) {
        if (opaque)
            glDisable(GL_BLEND);
        else
            glEnable(GL_BLEND);
    }
    _opaque = opaque;
    _blendSet = true;
    if (opaque) return;
    _blend = mode;
    // Colour blends straight alpha over the target; alpha accumulates as a + (1 - a) dst, so a
    // transparent target ends up holding premultiplied colour with the right coverage, which the
    // read-back divides out again. On an opaque target both are the ordinary "over".
    if (mode == BlendMode::Additive)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
    else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Quads keep the order of the list: only neighbours join a run, because blended quads give other
// pixels when reordered. Nothing is uploaded while the runs are gathered.
void Renderer::draw(const DrawList& list, const Rect& view) {
    if (!_program || view.size.width <= 0 || view.size.height <= 0) return;
    // First the whole list becomes one vertex array and a list of runs of one texture and blend;
    // then one upload and one draw call per run.
    _batch.clear();
    _runs.clear();
    // Neighbouring quads often show the same picture, so isOnGpu is asked again only when the
    // picture changes.
    const Texture* checked = nullptr;
    bool needs = false;
    for (const Quad& q : list.quads()) {
        Texture* tex = q.texture;
        if (!tex) continue;
        if (const Texture* shown = q.picture ? q.picture : tex; shown != checked) {
            checked = shown;
            needs = !shown->isOnGpu();
        }
        // Where the texture lies within what gets bound; the whole unit square unless it is packed
        // in a page. With an origin of 0.25 and a size of 0.5, u = 0.5 becomes 0.25 + 0.5 × 0.5 =
        // 0.5.
        Rect sub{0, 0, 1, 1};
        if (tex->isPacked()) {
            // Quads made by hand rather than by emitQuad: map into the page as they are.
            sub = tex->pageMapping();
            tex = tex->page();
        }
        // Colour is interpolated between the corners, so a single corner below 255 makes part of
        // the quad translucent.
        bool opaque = tex->isOpaque() && q.blend == BlendMode::Normal && q.v[0].color.a == 255 &&
                      q.v[1].color.a == 255 && q.v[2].color.a == 255 && q.v[3].color.a == 255;
        // A run also ends at kMaxBatchQuads, as the index buffer reaches no further. Its first
        // quad is the number of vertices so far divided by 4.
        if (_runs.empty() || _runs.back().texture != tex || _runs.back().blend != q.blend ||
            _runs.back().opaque != opaque || _runs.back().quads >= kMaxBatchQuads)
            _runs.push_back({tex, q.blend, opaque, false, static_cast<int>(_batch.size() / 4), 0});
        // One picture missing on the GPU is enough for the whole run's texture to be uploaded
        // without a limit before drawing.
        _runs.back().send = _runs.back().send || needs;
        ++_runs.back().quads;
        for (const Vertex& v : q.v)
            _batch.push_back({v.x, v.y, sub.minX() + v.u * sub.size.width, sub.minY() + v.v * sub.size.height,
                              v.color.r, v.color.g, v.color.b, v.color.a});
    }
    if (_runs.empty()) return;

    glUseProgram(_program);
    glUniform4f(_locProjection, view.minX(), view.minY(), 2.0f / view.size.width, 2.0f / view.size.height);
    glUniform1i(_locSampler, 0);
    glActiveTexture(GL_TEXTURE0);
    // The blend state may have been changed elsewhere too; this makes the first setBlend set
    // everything.
    _blendSet = false;
    _boundId = 0; // someone else may have bound textures since the last frame
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_batch.size() * sizeof(GpuVertex)), _batch.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    const auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
    for (const Run& run : _runs) {
        // A page's pieces that none of the run's pictures draw from wait for the uploads ahead.
        if (!bindTexture(run.texture, run.send ? -1 : 0)) continue;
        setBlend(run.blend, run.opaque);
        // 16-bit indices restart at every run: the attributes point at the run's first vertex.
        size_t base = static_cast<size_t>(run.firstQuad) * 4 * sizeof(GpuVertex);
        // A run with firstQuad 100 starts at vertex 400, and index 0 then means that vertex.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(GpuVertex, x)));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(GpuVertex, u)));
        // GL_TRUE scales the colour bytes from 0 to 255 into 0 to 1 for the shader.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(base + offsetof(GpuVertex, r)));
        // The null pointer is offset 0 into the bound index buffer: each run uses the indices from
        // the start.
        glDrawElements(GL_TRIANGLES, run.quads * 6, GL_UNSIGNED_SHORT, nullptr);
        ++_stats.drawCalls;
        _stats.vertices += run.quads * 4;
        _stats.quads += run.quads;
    }
}

// Counts four bytes per pixel for the textures recorded by upload and regrow. Offscreen targets
// are not recorded and so not included.
size_t Renderer::textureBytes() {
    size_t total = 0;
    for (auto& [id, bytes] : gTextureBytes)
        total += bytes;
    return total;
}

std::optional<Image> Renderer::renderToImage(const DrawList& list, const Rect& view, float scale,
                                             Color4B clear, bool raw) {
    auto target = drawOffscreen(list, view, scale, clear);
    if (!target) return std::nullopt;
    return readOffscreen(*target, raw);
}

// Draws the view, scaled, into a new texture and returns without waiting for the GPU. The caller
// owns the result and must end it with readOffscreen or freeOffscreen. A view 200.4 wide at scale
// 1.5 is 300.6, so 301 pixels. A size below 1 or above the limit is refused with a log line.
std::optional<Renderer::Offscreen> Renderer::drawOffscreen(const DrawList& list, const Rect& view,
                                                           float scale, Color4B clear) {
    if (!_program) {
        log(LogLevel::Error, "Renderer is not initialised");
        return std::nullopt;
    }
    int w = static_cast<int>(std::lround(view.size.width * scale));
    int h = static_cast<int>(std::lround(view.size.height * scale));
    if (w < 1 || h < 1 || w > _maxTextureSize || h > _maxTextureSize) {
        log(LogLevel::Error, "Cannot render a %dx%d picture (limit %d)", w, h, _maxTextureSize);
        return std::nullopt;
    }
    // This may run while another target is in use, so its framebuffer and viewport are noted here
    // and restored on success and failure alike.
    GLint prevFbo = 0, prevViewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
    glGetIntegerv(GL_VIEWPORT, prevViewport);

    Offscreen target{0, 0, w, h};
    glGenTextures(1, &target.texture);
    glBindTexture(GL_TEXTURE_2D, target.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The target was bound without going through bindTexture, so the cache no longer matches.
    _boundId = 0;
    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete) {
        log(LogLevel::Error, "Offscreen target %dx%d is not complete", w, h);
    } else {
        // beginFrame zeroes the statistics; saving them keeps offscreen work out of the screen
        // frame's numbers.
        RenderStats saved = _stats;
        beginFrame(0, 0, w, h, clear);
        draw(list, view);
        _stats = saved;
        // The GPU starts now; whoever reads the target back later finds it drawn.
        glFlush();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
    glViewport(prevViewport[0], prevViewport[1], prevViewport[2], prevViewport[3]);
    if (complete) return target;
    glDeleteFramebuffers(1, &target.framebuffer);
    glDeleteTextures(1, &target.texture);
    return std::nullopt;
}

// Reads the whole target and frees it, so the target must not be used afterwards. With raw the
// pixels come back as the target holds them, with premultiplied colour; otherwise finishReadBack
// processes them.
Image Renderer::readOffscreen(const Offscreen& target, bool raw) {
    Image img = readOffscreenRows(target, 0, target.height);
    freeOffscreen(target);
    return raw ? img : finishReadBack(std::move(img));
}

// Reads a band of rows and leaves the target alive, so a tall picture can be read in parts: rows 0
// to 99, then 100 to 199, then freeOffscreen. Row 0 is at the view's smallest y. glReadPixels
// waits until the GPU has finished drawing the target, and the band must lie within its height.
Image Renderer::readOffscreenRows(const Offscreen& target, int y, int rows) {
    GLint prevFbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    Image img = Image::blank(target.width, rows);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, y, target.width, rows, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
    return img;
}

void Renderer::freeOffscreen(const Offscreen& target) {
    glDeleteFramebuffers(1, &target.framebuffer);
    glDeleteTextures(1, &target.texture);
}

std::optional<Image> Renderer::renderNode(Node& node, float scale, bool raw) {
    auto target = drawNode(node, scale);
    if (!target) return std::nullopt;
    return readOffscreen(*target, raw);
}

// Finds the box around everything the node draws and renders just that. The visit gets a default
// transform and full alpha instead of those of the node's parents. The caller owns the target, as
// with drawOffscreen.
std::optional<Renderer::Offscreen> Renderer::drawNode(Node& node, float scale) {
    DrawList list;
    node.visit(list, Affine{}, 255);
    // The code below reads the first quad and divides by the scale, so an empty list or a scale of
    // 0 must stop here.
    if (list.size() == 0 || scale <= 0) {
        log(LogLevel::Warning, "Nothing to render for node '%s'", node.name().c_str());
        return std::nullopt;
    }
    float x0 = list.quads()[0].v[0].x, x1 = x0, y0 = list.quads()[0].v[0].y, y1 = y0;
    for (const Quad& q : list.quads())
        for (const Vertex& v : q.v) {
            x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
            y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
        }
    // Snap the box to whole pixels so edges are not resampled.
    x0 = std::floor(x0 * scale) / scale, y0 = std::floor(y0 * scale) / scale;
    // At scale 2, a box from 10.3 to 20.1 becomes 10 to 20.5, which is exactly 21 pixels wide.
    x1 = std::ceil(x1 * scale) / scale, y1 = std::ceil(y1 * scale) / scale;
    // Cleared to transparent, so what the node leaves uncovered stays empty in the picture.
    return drawOffscreen(list, {x0, y0, x1 - x0, y1 - y0}, scale, {0, 0, 0, 0});
}

} // namespace eng
