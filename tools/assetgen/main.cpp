// Picture generator: draws every picture of the manifest at the three resolutions into the resource
// folder. Usage: assetgen --out RES_DIR [--bold TTF] [--pixel TTF] [--stamp FILE] [--only TEXT] [--jobs N]
// With --icons DIR [--icon-name NAME] it writes the desktop icons into a hicolor tree instead.
// With --mock OUT.png it instead composes a screen from pictures already in RES_DIR (see Mock.cpp).
#include "Canvas.h"
#include "Draw.h"
#include "Manifest.h"
#include "engine/core/PictureTrim.h"

#include <zlib.h>

#include <cstdlib>

// PNGs are written unfiltered at zlib's best compression: no larger than adaptive filtering at the
// default level, and several times quicker to decode, which the game does for every picture it shows.
static unsigned char* deflateBest(unsigned char* data, int length, int* outLength, int /*quality*/) {
    uLongf size = compressBound(static_cast<uLong>(length));
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (!out || compress2(out, &size, data, static_cast<uLong>(length), Z_BEST_COMPRESSION) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *outLength = static_cast<int>(size);
    return out;
}
#define STBIW_ZLIB_COMPRESS deflateBest
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace assetgen;

namespace assetgen {
int runMock(const std::string& out, const std::string& res, const std::string& mode, int city, int level);
bool writeIcons(const std::string& dir, const std::string& name);
} // namespace assetgen

namespace {

struct Job {
    const ArtEntry* entry;
    const ResourceSet* set;
    // What an atlas page keeps of the picture (PNGs only), for the set's picture manifest.
    int width = 0, height = 0;
    eng::TrimBox box;
};

// The background is a real JPEG: composite the (opaque) surface to RGB and encode it.
bool writeJpeg(cairo_surface_t* s, const std::string& path) {
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            const unsigned a = p >> 24;
            unsigned char* dst = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            // premultiplied over white
            dst[0] = static_cast<unsigned char>(((p >> 16) & 255) + (255 - a));
            dst[1] = static_cast<unsigned char>(((p >> 8) & 255) + (255 - a));
            dst[2] = static_cast<unsigned char>((p & 255) + (255 - a));
        }
    // At 90 and below the colour is stored at half resolution: the soft sky does not show it, and the
    // background decodes a third faster at start-up.
    return stbi_write_jpg(path.c_str(), w, h, 3, rgb.data(), 90) != 0;
}

// Cairo's premultiplied native-endian ARGB to straight RGBA, rounded as cairo's own PNG writer does.
bool writePng(cairo_surface_t* s, const std::string& path, eng::TrimBox& box) {
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            const unsigned a = p >> 24;
            unsigned char* dst = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            if (a == 0) {
                dst[0] = dst[1] = dst[2] = dst[3] = 0;
                continue;
            }
            for (int c = 0; c < 3; ++c)
                dst[c] = static_cast<unsigned char>((((p >> (16 - 8 * c)) & 255) * 255 + a / 2) / a);
            dst[3] = static_cast<unsigned char>(a);
        }
    box = eng::visibleBox(rgba.data(), w, h);
    stbi_write_force_png_filter = 0;
    return stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4) != 0;
}

bool render(Job& job, const fs::path& out) {
    const ArtEntry& e = *job.entry;
    const int pw = pixelSize(e.width, job.set->scale), ph = pixelSize(e.height, job.set->scale);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, pw / e.width, ph / e.height);
    drawArt(cr, e);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const fs::path path = out / job.set->folder / e.name;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    bool ok;
    if (path.extension() == ".jpg")
        ok = writeJpeg(s, path.string());
    else
        ok = writePng(s, path.string(), job.box);
    job.width = pw, job.height = ph;
    cairo_surface_destroy(s);
    if (!ok) std::fprintf(stderr, "assetgen: could not write %s\n", path.string().c_str());
    return ok;
}

// Each set's "atlas.txt": every PNG's size and the box an atlas page keeps of it, so that the game can
// size its pages before it has decoded anything.
bool writeAtlasManifests(const std::vector<Job>& work, const fs::path& out) {
    for (const ResourceSet& set : kResourceSets) {
        std::vector<const Job*> jobs;
        for (const Job& j : work)
            if (j.set == &set && j.width > 0 && fs::path(j.entry->name).extension() == ".png")
                jobs.push_back(&j);
        std::sort(jobs.begin(), jobs.end(),
                  [](const Job* a, const Job* b) { return a->entry->name < b->entry->name; });
        const fs::path path = out / set.folder / "atlas.txt";
        std::ofstream file(path);
        file << "slidetown-atlas 1\n";
        for (const Job* j : jobs)
            file << j->entry->name << ' ' << j->width << ' ' << j->height << ' ' << j->box.x0 << ' '
                 << j->box.y0 << ' ' << j->box.x1 << ' ' << j->box.y1 << '\n';
        if (!file.flush()) {
            std::fprintf(stderr, "assetgen: could not write %s\n", path.string().c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    fs::path out = "res";
    std::string mock, icons, iconName = "slidetown", mode = "game", stamp, only,
                             bold = "/usr/share/fonts/truetype/nanum/NanumSquareB.ttf", pixel;
    int city = 1, level = 3;
    unsigned jobs = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--out")
            out = v;
        else if (k == "--stamp")
            stamp = v;
        else if (k == "--only")
            only = v;
        else if (k == "--bold")
            bold = v;
        else if (k == "--pixel")
            pixel = v;
        else if (k == "--jobs")
            jobs = std::max(1, std::stoi(v));
        else if (k == "--mock")
            mock = v;
        else if (k == "--icons")
            icons = v;
        else if (k == "--icon-name")
            iconName = v;
        else if (k == "--mode")
            mode = v;
        else if (k == "--city")
            city = std::stoi(v);
        else if (k == "--level")
            level = std::stoi(v);
    }
    setFontFiles(bold, pixel);
    if (!icons.empty()) return writeIcons(icons, iconName) ? 0 : 1;
    if (!mock.empty()) return runMock(mock, out.string(), mode, city, level);
    if (!fontsAvailable())
        std::fprintf(stderr, "assetgen: bold font %s not found, using a fallback\n", bold.c_str());

    const std::vector<ArtEntry> manifest = artManifest();
    std::vector<Job> work;
    for (const ResourceSet& set : kResourceSets)
        for (const ArtEntry& e : manifest)
            if (only.empty() || e.name.find(only) != std::string::npos)
                work.push_back(Job{&e, &set, 0, 0, {}});
    // Large pictures first so the threads finish together.
    std::stable_sort(work.begin(), work.end(), [](const Job& a, const Job& b) {
        return a.entry->width * a.entry->height * a.set->scale * a.set->scale >
               b.entry->width * b.entry->height * b.set->scale * b.set->scale;
    });

    std::atomic<size_t> next{0}, done{0};
    std::atomic<bool> failed{false};
    std::mutex printMutex;
    size_t lastTenth = 0;
    auto worker = [&] {
        for (size_t i; (i = next++) < work.size();) {
            if (!render(work[i], out)) failed = true;
            const size_t d = ++done, tenth = d * 10 / work.size();
            std::lock_guard lock(printMutex);
            if (tenth > lastTenth) {
                lastTenth = tenth;
                std::printf("assetgen: %zu/%zu pictures\n", d, work.size());
                std::fflush(stdout);
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < jobs; ++t)
        threads.emplace_back(worker);
    for (std::thread& t : threads)
        t.join();
    if (failed) return 1;
    // A partial run (--only) would leave out what it did not draw.
    if (only.empty() && !writeAtlasManifests(work, out)) return 1;
    if (!stamp.empty()) std::ofstream(stamp) << manifest.size() << " pictures per set\n";
    return 0;
}
