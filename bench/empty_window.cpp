// The yardstick of the window benchmark: an SDL2 window with a GLES 2 context and nothing else. It
// compiles the renderer's shader program and draws, every frame, one quad per picture it was given
// (each picture its own texture, sent straight from the decoder and let go), or one
// quad of a small texture when it was given none; it logs "First frame on screen" after its first
// swap, as the game does, and ends after --frames frames.
//   empty_window --size WxH --frames N [--pictures FILE]
// FILE has one picture a line: a file path, or WxH for a picture made at run time (a label's text).
#include "engine/core/Files.h"
#include "engine/core/Image.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Picture {
    GLuint id = 0;
    int w = 0, h = 0;
};

Picture upload(const eng::ImageView& img) {
    Picture p{0, img.width, img.height};
    glGenTextures(1, &p.id);
    glBindTexture(GL_TEXTURE_2D, p.id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels);
    return p;
}

std::vector<Picture> loadPictures(const std::string& list) {
    std::vector<Picture> out;
    std::ifstream in(list);
    std::string line;
    while (std::getline(in, line)) {
        int w = 0, h = 0;
        char tail = 0;
        if (std::sscanf(line.c_str(), "%dx%d%c", &w, &h, &tail) == 2 && w > 0 && h > 0) {
            eng::Image img = eng::Image::blank(w, h);
            std::memset(img.pixels.data(), 200, img.pixels.size());
            out.push_back(upload(img.view()));
            continue;
        }
        auto data = eng::files().readFile(line);
        std::string reason;
        if (data)
            eng::decodeImageInto(
                *data, line, [&](const eng::ImageView& v) { out.push_back(upload(v)); }, reason);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    int w = 1080, h = 1920, frames = 60;
    std::string pictures;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--size")
            std::sscanf(argv[i + 1], "%dx%d", &w, &h);
        else if (a == "--frames")
            frames = std::atoi(argv[i + 1]);
        else if (a == "--pictures")
            pictures = argv[i + 1];
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "no video: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window =
        SDL_CreateWindow("empty", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "no GLES 2 window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(1);
    GLuint program = eng::createQuadProgram();
    GLuint ibo = eng::createQuadIndexBuffer();
    std::vector<Picture> shown = pictures.empty() ? std::vector<Picture>{} : loadPictures(pictures);
    if (shown.empty()) shown.push_back(upload(eng::Image::blank(64, 64).view()));

    // Every picture in a 16 × 16 grid over the frame, each quad its own draw call.
    struct Vertex {
        float x, y, u, v;
        uint8_t r, g, b, a;
    };
    std::vector<Vertex> verts;
    for (size_t i = 0; i < shown.size(); ++i) {
        float x = static_cast<float>(i % 16) / 16, y = static_cast<float>(i / 16 % 16) / 16, s = 1.0f / 16;
        for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
            verts.push_back({x + dx * s, y + dy * s, static_cast<float>(dx), static_cast<float>(1 - dy), 255,
                             255, 255, 255});
    }
    GLuint vbo = 0;
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Vertex)), verts.data(),
                 GL_STATIC_DRAW);
    glUseProgram(program);
    glUniform4f(glGetUniformLocation(program, "uView"), 0, 0, 2, 2);
    glUniform1i(glGetUniformLocation(program, "uTex"), 0);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    for (GLuint a = 0; a < 3; ++a)
        glEnableVertexAttribArray(a);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    for (int f = 0; f < frames; ++f) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        glViewport(0, 0, w, h);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (size_t i = 0; i < shown.size(); ++i) {
            glBindTexture(GL_TEXTURE_2D, shown[i].id);
            size_t base = i * 4 * sizeof(Vertex);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base));
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 8));
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                  reinterpret_cast<void*>(base + 16));
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        SDL_GL_SwapWindow(window);
        if (f == 0) std::fprintf(stderr, "First frame on screen\n");
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
