// The busiest frame the game shows — a complete city of each kind with every reward, nine vehicles
// and the ship, fireworks, a full board and the HUD — drawn by the engine and by a minimal one-buffer
// GLES 2 batcher replaying the engine's own quad list. Checks both draw the same picture, then
// alternates short blocks of frames, each ending in glFinish, and prints frame and CPU times, draw
// calls, binds, vertices and pixels shaded. See bench/README.md.
#include "BenchSupport.h"

#include "CityData.h"
#include "FireWorksNode.h"
#include "LayerBase.h"
#include "RewardData.h"

#include "engine/core/Label.h"
#include "engine/core/Sprite.h"
#include "engine/core/TextureAtlas.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using namespace bench;

// The reference: every quad of the list into one vertex buffer, one upload, one draw call per run of
// one texture and blend. It draws with the GL textures the engine uploaded.
class RawBatcher {
public:
    // Needs a current GL context. Success is judged by the program alone; the uniform locations
    // are looked up once here so that draw() does not query them in each frame.
    bool init() {
        // The engine's own shaders and index pattern, so the two differ only in how they batch.
        _program = eng::createQuadProgram();
        _view = glGetUniformLocation(_program, "uView");
        _sampler = glGetUniformLocation(_program, "uTex");
        _ibo = eng::createQuadIndexBuffer();
        glGenBuffers(1, &_vbo);
        return _program != 0;
    }

    // Works in two passes: it first copies the vertices and groups neighbouring quads into runs,
    // then uploads once and draws the runs. Quads keep their list order, because blended quads
    // painted in another order would give another picture.
    void draw(const eng::DrawList& list, const eng::Rect& view, int w, int h) {
        _verts.clear();
        _runs.clear();
        for (const eng::Quad& q : list.quads()) {
            GLuint id = q.texture ? q.texture->gpu.id : 0;
            // A quad without an uploaded texture adds no vertices, so the run positions below
            // count kept quads only.
            if (!id) continue;
            // A full run is followed by a new one with the same texture and blend, which costs a
            // draw call but no bind. The start is counted in quads: with 40 vertices already
            // stored, the new run starts at quad 10.
            if (_runs.empty() || _runs.back().id != id || _runs.back().blend != q.blend ||
                _runs.back().count >= eng::kMaxBatchQuads)
                _runs.push_back({id, q.blend, static_cast<int>(_verts.size() / 4), 0});
            ++_runs.back().count;
            for (const eng::Vertex& v : q.v)
                _verts.push_back(v);
        }
        glViewport(0, 0, w, h);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(_program);
        // The view's lower corner and a scale that stretches the view's width and height to 2, the
        // extent of clip space.
        glUniform4f(_view, view.minX(), view.minY(), 2 / view.size.width, 2 / view.size.height);
        glUniform1i(_sampler, 0);
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_BLEND);
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_verts.size() * sizeof(eng::Vertex)),
                     _verts.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
        for (int a = 0; a < 3; ++a)
            glEnableVertexAttribArray(a);
        drawCalls = binds = 0;
        // Neither start value can match a run: texture 0 was filtered out above and no blend mode
        // is cast to -1 here, so the first run sets both states.
        GLuint bound = 0;
        int blend = -1;
        const auto stride = static_cast<GLsizei>(sizeof(eng::Vertex));
        for (const Run& r : _runs) {
            if (r.id != bound) glBindTexture(GL_TEXTURE_2D, bound = r.id), ++binds;
            if (static_cast<int>(r.blend) != blend) {
                blend = static_cast<int>(r.blend);
                // Additive quads keep the whole destination colour and add theirs, weighted by
                // alpha; the other branch fades the destination by what the source covers.
                if (r.blend == eng::BlendMode::Additive)
                    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
                else
                    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            }
            // The byte offset of the run's first vertex: a run starting at quad 10 begins at 10 *
            // 4 * 20 = 800. GLES 2 has no base-vertex draw call, so the attribute pointers move
            // and the index buffer is read from its start for each run.
            size_t base = static_cast<size_t>(r.first) * 4 * sizeof(eng::Vertex);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base));
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 8));
            // The colour bytes are normalised, so 255 reaches the shader as 1.0.
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                  reinterpret_cast<void*>(base + 16));
            glDrawElements(GL_TRIANGLES, r.count * 6, GL_UNSIGNED_SHORT, nullptr);
            ++drawCalls;
        }
    }

    // Figures of the latest draw() call, which resets them.
    int drawCalls = 0, binds = 0;

private:
    // first and count are in quads; draw() turns them into bytes and indices.
    struct Run {
        GLuint id;
        eng::BlendMode blend;
        int first, count;
    };
    GLuint _program = 0, _vbo = 0, _ibo = 0;
    GLint _view = -1, _sampler = -1;
    // Members rather than locals, so that clear() keeps their capacity and repeated frames of the
    // same list need no new allocation.
    std::vector<eng::Vertex> _verts;
    std::vector<Run> _runs;
};

// The attribute offsets in draw() rest on this layout as well: position at byte 0, texture
// coordinates at 8, four colour bytes at 16.
static_assert(sizeof(eng::Vertex) == 20, "the reference uploads DrawList vertices as they are");

// Pixels a quad covers inside the frame (the quad clipped to the view, in frame pixels).
double coveredPixels(const eng::Quad& q, const eng::Rect& view, float scale) {
    std::vector<eng::Vec2> poly;
    // Corners 3 and 2 are swapped to walk around the outline; in stored order the polygon would
    // cross itself and its area would come out wrong.
    for (int i : {0, 1, 3, 2})
        poly.push_back({(q.v[i].x - view.minX()) * scale, (q.v[i].y - view.minY()) * scale});
    float w = view.size.width * scale, h = view.size.height * scale;
    // One step of Sutherland-Hodgman clipping: for the edge from a to b it keeps b when b is
    // inside, and adds the crossing point when the edge changes sides. A polygon already clipped
    // away stays empty, as the loop then does not run.
    auto clip = [&](auto inside, auto cross) {
        std::vector<eng::Vec2> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            eng::Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
            if (inside(b)) {
                if (!inside(a)) out.push_back(cross(a, b));
                out.push_back(b);
            } else if (inside(a)) {
                out.push_back(cross(a, b));
            }
        }
        poly = out;
    };
    auto atX = [](float x) {
        return [x](eng::Vec2 a, eng::Vec2 b) {
            // Called only for edges with one end on each side, so b.x - a.x is not zero. From
            // (-10, 0) to (30, 40), the crossing at x = 0 is y = 0 + 40 * 10 / 40 = 10.
            return eng::Vec2{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)};
        };
    };
    auto atY = [](float y) {
        return [y](eng::Vec2 a, eng::Vec2 b) {
            return eng::Vec2{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y};
        };
    };
    // Each clip works on what the one before left over, so after the four only the part inside the
    // frame remains.
    clip([](eng::Vec2 p) { return p.x >= 0; }, atX(0));
    clip([w](eng::Vec2 p) { return p.x <= w; }, atX(w));
    clip([](eng::Vec2 p) { return p.y >= 0; }, atY(0));
    clip([h](eng::Vec2 p) { return p.y <= h; }, atY(h));
    double area = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        eng::Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
        // The shoelace sum gives twice the signed area: a 2 by 3 rectangle adds up to 12 or -12
        // depending on its winding, hence the absolute value and the halving below.
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return std::fabs(area) / 2;
}

// Visits a node before its children, depth first; n must not be null.
template <class F> void forEachNode(eng::Node* n, const F& f) {
    f(n);
    for (eng::Node* c : n->children())
        forEachNode(c, f);
}

// A running total over the labels now in the scene. runKind() takes it before and after the timed
// frames and reports the difference.
int labelRenders() {
    int n = 0;
    forEachNode(eng::stage().scene(), [&n](eng::Node* node) {
        if (auto* l = dynamic_cast<eng::Label*>(node)) n += l->renderCount();
    });
    return n;
}

// A burst waits out its delay at opacity 0 and then plays; it is over once its base has no actions.
bool fireworksPlaying(CityNode* city) {
    for (FireWorksNode* f : city->getFireWorksNodes())
        if (f->getBaseNode() && f->getBaseNode()->runningActionCount() > 0) return true;
    return false;
}

// Stricter than fireworksPlaying(): a burst still waiting out its delay has running actions but
// opacity 0, so it counts as playing and not as drawn.
bool fireworksDrawn(CityNode* city) {
    for (FireWorksNode* f : city->getFireWorksNodes())
        if (f->getBaseNode() && f->getBaseNode()->isVisible() && f->getBaseNode()->opacity() > 0) return true;
    return false;
}

struct Compare {
    int maxDiff = 0;
    long off = 0; // pixels with a channel more than the tolerance apart
};

// Both images must have the same size, since b is read at a's indices. A pixel's difference is
// that of its worst colour channel, alpha left out: (10, 20, 30) against (10, 23, 30) gives 3,
// which is beyond a tolerance of 2.
Compare compare(const eng::Image& a, const eng::Image& b, int tolerance) {
    Compare c;
    for (size_t i = 0; i < a.pixels.size(); i += 4) {
        int d = 0;
        for (int k = 0; k < 3; ++k)
            d = std::max(d, std::abs(a.pixels[i + k] - b.pixels[i + k]));
        c.maxDiff = std::max(c.maxDiff, d);
        c.off += d > tolerance;
    }
    return c;
}

// frames is a minimum for each side, as whole blocks are run: 50 frames in blocks of 20 become 60.
struct Options {
    std::vector<int> kinds{CityData::CITYTYPE_BASIC, CityData::CITYTYPE_FARM, CityData::CITYTYPE_SKYSCAPE};
    int frames = 600;
    int block = 20;
    int warmup = 300;
    std::string out = "bench_frame_out";
};

const char* kindName(int kind) {
    switch (kind) {
    case CityData::CITYTYPE_BASIC:
        return "basic";
    case CityData::CITYTYPE_FARM:
        return "farm";
    default:
        return "skyscape";
    }
}

// Builds the scene, draws one recorded list both ways and compares the pictures, gathers the
// counts, then warms up and times. Returns 0 when the pictures agree, 1 when the setup fails and 3
// when too many pixels differ.
int runKind(const Options& opt, int kind) {
    Game game;
    if (!game.openContext()) {
        std::fprintf(stderr, "no GLES 2 context\n");
        return 1;
    }
    game.setUpServices();
    game.launch();
    game.seconds(2);
    if (!buildBusiestScene(game, kind)) {
        std::fprintf(stderr, "the game did not reach its board\n");
        return 1;
    }
    eng::Stage& st = eng::stage();
    eng::Renderer& renderer = game.renderer();
    const int w = game.width(), h = game.height();
    const eng::Rect view = st.visibleRect();
    // Declared after game, so it is destroyed first, while the GL context its destructor needs is
    // still open.
    Target target;
    RawBatcher raw;
    if (!target.open(w, h) || !raw.init()) {
        std::fprintf(stderr, "no offscreen target\n");
        return 1;
    }

    // The frame both sides draw: the engine's own quad list of this moment.
    eng::DrawList recorded;
    // This list stays fixed from here on: the comparison, the coverage figures and all timed
    // reference frames use it.
    st.buildDrawList(recorded);
    target.bind();
    renderer.beginFrame(0, 0, w, h, {0, 0, 0, 255});
    renderer.draw(recorded, view);
    // A copy, because the renderer goes on to draw the board alone and its own figures move on.
    eng::RenderStats stats = renderer.stats();
    eng::Image engineImage = target.read();
    raw.draw(recorded, view, w, h);
    eng::Image rawImage = target.read();
    Compare cmp = compare(engineImage, rawImage, 2);

    std::filesystem::create_directories(opt.out);
    std::string stem = opt.out + "/" + kindName(kind);
    eng::files().writeFileAtomic(stem + "_engine.png", eng::encodePng(engineImage, 1));
    eng::files().writeFileAtomic(stem + "_reference.png", eng::encodePng(rawImage, 1));

    // The board alone: the city hidden for a moment.
    BoardNode* board = game.board();
    CityNode* city = game.city();
    eng::DrawList boardList;
    // No game step runs while the city is hidden, so the game's state does not advance, and the
    // city is visible again before the next full frame.
    city->setVisible(false);
    board->visit(boardList, board->parent()->nodeToWorldTransform(), 255);
    city->setVisible(true);
    renderer.beginFrame(0, 0, w, h, {0, 0, 0, 255});
    renderer.draw(boardList, view);
    int boardCalls = renderer.stats().drawCalls;

    double shaded = 0;
    int fullScreen = 0;
    for (const eng::Quad& q : recorded.quads()) {
        // The scale turns view units into frame pixels, so the sum can be set against w * h.
        double px = coveredPixels(q, view, st.scale());
        shaded += px;
        // Counts quads covering at least 90% of the frame, 1,866,240 pixels at 1080 by 1920.
        fullScreen += px >= 0.9 * w * h;
    }
    eng::Node* overlay = game.scene()->getOverlayNode();
    eng::DrawList overlayList;
    if (overlay) overlay->visit(overlayList, overlay->parent()->nodeToWorldTransform(), 255);

    std::printf("== %s city, %dx%d, %zu quads, %zu vehicles, ship %s, %d atlas pages, textures %.1f MB\n",
                kindName(kind), w, h, recorded.size(), city->getVehicleNodes().size(),
                city->getShipNode() ? "yes" : "no", eng::textureAtlas().pageCount(),
                eng::Renderer::textureBytes() / 1048576.0);
    std::printf(
        "draw calls %d (board %d, reference %d; ratio %.2f), texture binds %d (reference %d), vertices "
        "%d; draw calls / target %.2f (target %.0f)\n",
        stats.drawCalls, boardCalls, raw.drawCalls, static_cast<double>(stats.drawCalls) / raw.drawCalls,
        stats.textureBinds, raw.binds, stats.vertices, stats.drawCalls / kDrawCallBudget, kDrawCallBudget);
    std::printf(
        "shaded %.2f Mpx per frame, overdraw %.2fx, full-screen quads %d; overlay opacity %d draws %zu "
        "quads\n",
        shaded / 1e6, shaded / (static_cast<double>(w) * h), fullScreen, overlay ? overlay->opacity() : -1,
        overlayList.size());
    // One pixel in a thousand may differ, 2073 at 1080 by 1920. The same bound decides the return
    // value at the end.
    std::printf("same picture: max channel difference %d, %ld pixels beyond 2 (%s); images in %s_*.png\n",
                cmp.maxDiff, cmp.off, cmp.off <= static_cast<long>(w) * h / 1000 ? "ok" : "DIFFERENT",
                stem.c_str());

    eng::DrawList list;
    // One engine frame with fireworks kept playing: the CPU side (before glFinish) in *cpu, the
    // whole frame returned.
    int fireworksFrames = 0;
    // Restarting the fireworks, counting them and binding the target happen before the clock
    // starts, so they stay out of both times.
    auto engineFrame = [&](double* cpu) {
        if (!fireworksPlaying(city)) city->playFireWorksNodes();
        fireworksFrames += fireworksDrawn(city);
        target.bind();
        auto t0 = Clock::now();
        // Steps the stage directly rather than through Game::step(), so script input and worker
        // completions are not handled here. Game time advances by 1/60 s however long the frame
        // really took.
        st.step(Game::kDt);
        st.buildDrawList(list);
        renderer.beginFrame(0, 0, w, h, {0, 0, 0, 255});
        renderer.draw(list, view);
        renderer.uploadAhead();
        *cpu = msSince(t0);
        // Waits for the GPU, so the returned time includes the drawing itself and no work spills
        // over into the next measurement.
        glFinish();
        return msSince(t0);
    };
    // Warm-up: the one-off costs of pictures first shown now (fireworks, coins, the ship) are reported
    // here, and kept out of the steady-state figures.
    double warmSlowest = 0;
    for (int i = 0; i < opt.warmup; ++i) {
        double cpu = 0;
        engineFrame(&cpu);
        warmSlowest = std::max(warmSlowest, cpu);
    }
    std::printf("warm-up    %d frames, slowest cpu %.3f ms; slowest / target %.2f (target %.0f ms)\n",
                opt.warmup, warmSlowest, warmSlowest / kFrameBudgetMs, kFrameBudgetMs);

    // Alternating blocks, so drift in machine load touches both sides alike.
    std::vector<double> engineTotal, engineCpu, rawTotal, rawCpu;
    // Taken after the warm-up, so that labels rasterised there do not count; the fireworks counter
    // restarts for the same reason.
    int rendersBefore = labelRenders();
    fireworksFrames = 0;
    // Both sides grow by one block a round, so they end with equally many samples.
    while (static_cast<int>(engineTotal.size()) < opt.frames ||
           static_cast<int>(rawTotal.size()) < opt.frames) {
        for (int i = 0; i < opt.block; ++i) {
            double cpu = 0;
            engineTotal.push_back(engineFrame(&cpu));
            engineCpu.push_back(cpu);
        }
        for (int i = 0; i < opt.block; ++i) {
            target.bind();
            auto t0 = Clock::now();
            // Replays the recorded list, so the reference time holds no game step and no list
            // building, while the engine's time holds both. The printed ratio compares those two
            // amounts of work.
            raw.draw(recorded, view, w, h);
            rawCpu.push_back(msSince(t0));
            glFinish();
            rawTotal.push_back(msSince(t0));
        }
    }
    int rendersDuring = labelRenders() - rendersBefore;
    // With 600 samples, p50 is the sorted sample at index 300 and p99 the one at index 594.
    double e50 = percentile(engineTotal, 50), r50 = percentile(rawTotal, 50);
    std::printf(
        "frame ms   engine p50 %.3f p99 %.3f | reference p50 %.3f p99 %.3f | ratio total %.3f (p99 %.3f)\n",
        e50, percentile(engineTotal, 99), r50, percentile(rawTotal, 99), e50 / r50,
        percentile(engineTotal, 99) / percentile(rawTotal, 99));
    std::printf("cpu ms     engine p50 %.3f p99 %.3f | reference p50 %.3f p99 %.3f  (%zu + %zu frames)\n",
                percentile(engineCpu, 50), percentile(engineCpu, 99), percentile(rawCpu, 50),
                percentile(rawCpu, 99), engineTotal.size(), rawTotal.size());
    std::printf("labels rasterised during the timed frames: %d (target 0); fireworks drawn in %d of %zu "
                "(target all); "
                "last frame drew %d calls, %d quads\n",
                rendersDuring, fireworksFrames, engineTotal.size(), renderer.stats().drawCalls,
                renderer.stats().quads);
    return cmp.off <= static_cast<long>(w) * h / 1000 ? 0 : 3;
}

} // namespace

int main(int argc, char** argv) {
    Options opt;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i past the value it takes, so the loop does not read that value as an option.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--kind") {
            std::string k = next();
            // Replaces the default list of three kinds with a single one.
            opt.kinds = {k == "farm"       ? CityData::CITYTYPE_FARM
                         : k == "skyscape" ? CityData::CITYTYPE_SKYSCAPE
                                           : CityData::CITYTYPE_BASIC};
        } else if (a == "--frames") {
            // At least one frame, so the percentiles and the ratios built from them have samples.
            opt.frames = std::max(1, std::atoi(next().c_str()));
        } else if (a == "--block") {
            // With a block of 0 the timing loop would add no samples and never end.
            opt.block = std::max(1, std::atoi(next().c_str()));
        } else if (a == "--warmup") {
            // Zero is allowed here and skips the warm-up, which moves the one-off costs into the
            // timed frames.
            opt.warmup = std::max(0, std::atoi(next().c_str()));
        } else if (a == "--out") {
            opt.out = next();
        } else {
            std::fprintf(
                stderr,
                "usage: %s [--kind basic|farm|skyscape] [--frames N] [--block N] [--warmup N] [--out DIR]\n",
                argv[0]);
            return 2;
        }
    }
    printMachine();
    // The highest code of the kinds run becomes the exit code; a failing kind does not stop the
    // ones after it.
    int code = 0;
    for (int kind : opt.kinds)
        code = std::max(code, runKind(opt, kind));
    return code;
}
