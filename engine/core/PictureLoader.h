// Pictures are made ready ahead of the frame that first draws them. Loading a picture (TextureCache)
// queues its file here, read already or, where its size is known, to be read; worker threads decode it and,
// for a picture that goes into an atlas page, cut off its transparent margins and add the gutter. Between
// frames update() takes in what is ready — into its page, or as the pixels of a texture of its own — and the
// renderer sends it to the GPU a little at a time while the frames go on, so the frame that first shows a
// picture has nothing left to do for it. A picture drawn before its turn is decoded at once (or its
// worker waited for). Without threads (a browser build without them) update() decodes on the frame
// thread, a few pictures a frame. Depends on Texture, TextureAtlas, Image and Files; the worker touches
// only its job, never a texture.
#pragma once

#include "engine/core/Texture.h"
#include "engine/core/TextureAtlas.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace eng {

// One picture's decoding, shared by its texture and the worker that decodes it. The worker reads
// `data` and writes the results; the loader's lock guards `state`.
struct PictureJob {
    enum class State { Queued, Decoding, Done };
    std::string key, data;
    bool readFile = false;                 // `data` is read from the file `key` by whoever decodes it
    int width = 0, height = 0;             // as the file has it
    int storedWidth = 0, storedHeight = 0; // as it is kept
    bool forPage = false;
    State state = State::Queued;
    std::atomic<bool> abandoned{false}; // the texture is gone: nothing to decode for
    bool ok = false;
    std::string reason; // the log line of a failure, written on the frame thread
    Image image;        // a picture of its own
    bool opaque = false;
    PagePixels pagePixels;
};

class PictureLoader {
public:
    PictureLoader();
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    // A texture of `size` whose `data` (PNG or JPEG) is queued for decoding and kept at `stored` (its
    // size or less); `forPage` prepares it for an atlas page of its atlas group. Without data the
    // texture is on its way (Texture::isArriving) until arrive().
    std::shared_ptr<Texture> open(std::string key, ImageSize size, ImageSize stored, std::string data,
                                  bool forPage, std::string group);
    // The same for the file `key` of a size known beforehand: the file is read with the decoding, off
    // the frame thread. A file that turns out unreadable or of another size is drawn as nothing.
    std::shared_ptr<Texture> openFile(std::string key, ImageSize size, ImageSize stored, bool forPage,
                                      std::string group);
    // The data of a texture that was on its way, queued as open() would have.
    void arrive(Texture& texture, std::string data);
    // Takes in the texture's decoded picture now, decoding it here or waiting for its worker when it
    // is not ready yet; a packed picture goes to its group's page, or next to `near` without a group.
    // `drawing` is the frame's list being built, if any (see TextureAtlas::adopt).
    void finish(Texture& texture, Texture* near = nullptr, const DrawList* drawing = nullptr);
    // Between frames: takes in the pictures the workers have finished, the largest first so that pages
    // pack tightly. Pages may grow now.
    void update();
    // Pictures queued or decoded and not taken in yet.
    size_t pending() const;
    // Pictures a frame drew before they were ready (decoded or waited for then), since the start.
    long lateCount() const { return _late; }
    // Textures of their own whose pixels wait for their first upload (the renderer sends them ahead).
    std::vector<std::shared_ptr<Texture>> awaitingUpload();

    // Every one of the pictures can be drawn without sending anything to the GPU (Texture::isOnGpu);
    // always in lockstep.
    bool ready(const std::vector<std::shared_ptr<Texture>>& pictures) const;
    // Lockstep (headless runs, tests): nothing waits for pictures, so a run's frames do not depend on
    // how fast its decoders and uploads went; pictures drawn before they are ready are finished then.
    // On by default; a window turns it off.
    void setLockstep(bool on) { _lockstep = on; }
    bool lockstep() const { return _lockstep; }
    // Waits for pictures under way (WaitForPictures): a window's script clock stands still meanwhile,
    // so a script replays what a lockstep run did.
    void beginWait() { ++_waits; }
    void endWait() { --_waits; }
    bool waiting() const { return _waits > 0; }

    // Pixels decoded in one update when there are no worker threads.
    static constexpr long kPixelsPerUpdate = 1 << 20;

    // Worker threads: 0 decodes in update() instead (a few pictures a frame). Waits for the work under
    // way; queued work carries on with the new number.
    void setThreads(int count);
    // At most `count` worker threads decode at once (negative: all of them); the others wait, and what
    // they would have taken stays queued. A picture drawn meanwhile is decoded on the frame thread, as
    // ever. Lowering it stops no decoding under way.
    void limitDecoders(int count);
    // Run on the worker thread that took the last queued picture, once it is decoded.
    void setIdleHook(std::function<void()> hook);

private:
    static std::shared_ptr<Texture> make(std::string key, ImageSize size, ImageSize stored, bool forPage,
                                         std::string group);
    void run();
    void queue(Texture& texture, std::string data, bool readFile);
    void decode(PictureJob& job) const;
    void takeIn(Texture& texture, PictureJob& job, Texture* near, const DrawList* drawing);
    void stopThreads();

    mutable std::mutex _mutex;
    std::condition_variable _wake, _done;
    std::deque<std::shared_ptr<PictureJob>> _queue; // waiting for a worker
    std::vector<std::thread> _threads;
    bool _stopping = false;
    int _decoderLimit = -1, _decoding = 0;
    std::function<void()> _idleHook;
    // Every texture with a job, in loading order, until its picture is taken in.
    std::deque<std::weak_ptr<Texture>> _loading;
    long _late = 0;
    bool _lockstep = true;
    int _waits = 0;
    std::vector<std::weak_ptr<Texture>> _awaitingUpload;
    // Drawn alone for a frame for want of room in their page, with what the page will take.
    std::vector<std::pair<std::weak_ptr<Texture>, PagePixels>> _packLater;
};

PictureLoader& pictureLoader();

} // namespace eng
