// Draws the home-screen icon: a picture of the game's art centred on a rounded sky-blue square.
// Host tool of the web build; usage: makeicon PICTURE.png SIZE OUT.png
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// The background is computed pixel by pixel into an RGBA buffer, then the picture is decoded,
// scaled and blended over it, and the buffer is written as PNG. Exit code 2 means bad arguments, 1
// a file that could not be read or written.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: makeicon PICTURE.png SIZE OUT.png\n");
        return 2;
    }
    int size = std::atoi(argv[2]);
    // Text that is not a number gives 0 from atoi, so it is rejected here too.
    if (size < 16 || size > 2048) {
        std::fprintf(stderr, "makeicon: bad size %s\n", argv[2]);
        return 2;
    }
    int w = 0, h = 0, n = 0;
    // The last argument forces four channels whatever the file holds, so the code below can rely
    // on RGBA.
    unsigned char* src = stbi_load(argv[1], &w, &h, &n, 4);
    if (!src) {
        std::fprintf(stderr, "makeicon: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> out(static_cast<size_t>(size) * size * 4);
    // Background: a vertical sky gradient inside a rounded square (anti-aliased edge).
    float radius = size * 0.18f;
    for (int y = 0; y < size; ++y) {
        float t = static_cast<float>(y) / size;
        unsigned char r = static_cast<unsigned char>(110 + 60 * t),
                      g = static_cast<unsigned char>(190 + 40 * t),
                      b = static_cast<unsigned char>(240 - 10 * t);
        for (int x = 0; x < size; ++x) {
            // dx and dy measure how far the pixel centre lies beyond the inner square where the
            // corner arcs are centred, and are 0 inside it. With size 100 the radius is 18: pixel
            // (0, 0) gets 17.5 both ways, d is about 6.7 and alpha 0, while (0, 50) gets d = -0.5
            // and alpha 1.
            float dx = std::max({radius - x - 0.5f, x + 0.5f - (size - radius), 0.0f});
            float dy = std::max({radius - y - 0.5f, y + 0.5f - (size - radius), 0.0f});
            float d = std::sqrt(dx * dx + dy * dy) - radius;
            float a = std::clamp(0.5f - d, 0.0f, 1.0f);
            unsigned char* p = &out[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = r, p[1] = g, p[2] = b, p[3] = static_cast<unsigned char>(a * 255);
        }
    }
    // The picture, fitted into 78 % of the square and centred.
    float fit = 0.78f * size / std::max(w, h);
    // A very long, thin picture could round down to zero pixels on its short side, hence the
    // minimum of 1.
    int pw = std::max(1, static_cast<int>(w * fit)), ph = std::max(1, static_cast<int>(h * fit));
    std::vector<unsigned char> pic(static_cast<size_t>(pw) * ph * 4);
    stbir_resize_uint8(src, w, h, 0, pic.data(), pw, ph, 0, 4);
    stbi_image_free(src);
    // Neither side exceeds 78 % of the square, so the offsets are not negative and the blend stays
    // inside the buffer.
    int ox = (size - pw) / 2, oy = (size - ph) / 2;
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            const unsigned char* s = &pic[(static_cast<size_t>(y) * pw + x) * 4];
            unsigned char* d = &out[(static_cast<size_t>(y + oy) * size + x + ox) * 4];
            float a = s[3] / 255.0f;
            // Only colour is blended; the alpha written with the background stays.
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<unsigned char>(s[c] * a + d[c] * (1 - a));
        }
    if (!stbi_write_png(argv[3], size, size, 4, out.data(), size * 4)) {
        std::fprintf(stderr, "makeicon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
