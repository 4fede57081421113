/*
 * Asks a StorageThread for textures by size and uses them in the window's own GL context. An ask
 * returns 0 at first, and the test polls until the texture is there, which hands it over once. The
 * test then uploads pixels, reads one back through a framebuffer, and checks that a size forgotten
 * after being asked for never turns up.
 */
#include "PlatformTestSupport.h"

#include "engine/platform/sdl/StorageThread.h"

#include <GLES2/gl2.h>

#include <chrono>
#include <thread>

using namespace eng;
using test::gl;

namespace {

// What the thread has made of that size, waited for (a few seconds at most).
uint32_t waitFor(StorageThread& storage, int w, int h) {
    for (int i = 0; i < 2000; ++i) {
        // Passing false only looks for a finished texture, so polling does not ask for another.
        if (uint32_t id = storage.take(w, h, false)) return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}

} // namespace

TEST(StorageThread, MakesStorageThatTheWindowsContextFillsAndReadsAndDropsWhatIsForgotten) {
    ASSERT_TRUE(gl().ready());
    auto storage = StorageThread::open();
    ASSERT_TRUE(storage) << "a second context sharing the window's textures";
    EXPECT_EQ(storage->take(64, 32, true), 0u) << "asked for, not there yet";
    EXPECT_EQ(storage->take(64, 32, true), 0u) << "asked for once";
    const uint32_t id = waitFor(*storage, 64, 32);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(storage->take(64, 32, false), 0u) << "taken once";
    EXPECT_FALSE(storage->making());

    // The frame's context fills it and reads it back.
    std::vector<uint8_t> red(64 * 32 * 4);
    for (size_t i = 0; i < red.size(); i += 4)
        red[i] = 255, red[i + 3] = 255;
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 64, 32, GL_RGBA, GL_UNSIGNED_BYTE, red.data());
    // The framebuffer bound now is put back before the test's own is deleted.
    GLint before = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &before);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    uint8_t pixel[4] = {};
    // The far corner of 64 by 32, which is red only if the storage has its full size and the
    // upload reached its end.
    glReadPixels(63, 31, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[3], 255);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(before));
    glDeleteFramebuffers(1, &fbo);
    // Once taken, the texture is the caller's to delete.
    glDeleteTextures(1, &id);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Forgotten before or after it is made: nothing of that size is handed out later.
    storage->take(16, 16, true);
    storage->forget(16, 16);
    storage->take(8, 8, true);
    GLuint later = waitFor(*storage, 8, 8);
    EXPECT_NE(later, 0u) << "later asks are still made";
    glDeleteTextures(1, &later);
    // Checked only after the later 8 by 8 has arrived, so the thread has had time to work.
    EXPECT_EQ(storage->take(16, 16, false), 0u);
    EXPECT_FALSE(storage->making());
}
