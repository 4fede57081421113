/*
 * Decodes pictures away from the frame and hands the pixels to their textures. Opening a picture
 * queues a job; a worker thread decodes it, or the calling thread does when there are no workers
 * or the picture is drawn too early. The result then goes into an atlas page or becomes the
 * texture's own image awaiting upload. The queue and the job states are guarded by _mutex, while
 * the lists of textures are used without it and so belong to the one thread that opens, updates
 * and draws.
 */
#include "engine/core/PictureLoader.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace eng {

namespace {

int defaultThreads() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // Without threads, update() decodes the pictures itself.
    return 0;
#else
    // Two leave the other cores to the frame and the GL driver.
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1, 2);
#endif
}

// A picture of its own rebuilt from what was prepared for a page (the page would not take it).
Image unpacked(const PagePixels& p) {
    // The box covers only part of the stored picture, so the rest stays as blank() made it. The
    // copy starts g pixels in from the left and top to leave the gutter out.
    Image img = Image::blank(p.storedWidth, p.storedHeight);
    const int g = TextureAtlas::kGutter, w = p.box.x1 - p.box.x0;
    for (int y = p.box.y0; y < p.box.y1; ++y)
        std::copy_n(p.withGutter.at(g, y - p.box.y0 + g), static_cast<size_t>(w) * 4, img.at(p.box.x0, y));
    return img;
}

} // namespace

PictureLoader::PictureLoader() {
    setThreads(defaultThreads());
}

PictureLoader::~PictureLoader() {
    stopThreads();
}

// Each worker finishes the picture it is decoding and then leaves; jobs still queued stay there
// for later workers or update(). _stopping may only be cleared after every join, or a worker could
// miss it and never end.
void PictureLoader::stopThreads() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    for (std::thread& t : _threads)
        t.join();
    _threads.clear();
    _stopping = false;
}

// Replaces the present workers. A count of 0 leaves all decoding to update() and finish().
void PictureLoader::setThreads(int count) {
    stopThreads();
    for (int i = 0; i < count; ++i)
        _threads.emplace_back([this] { run(); });
}

std::shared_ptr<Texture> PictureLoader::open(std::string key, ImageSize size, ImageSize stored,
                                             std::string data, bool forPage, std::string group) {
    auto tex = make(std::move(key), size, stored, forPage, std::move(group));
    // Empty data means that the bytes will follow through arrive(), so no job is queued yet.
    if (data.empty())
        tex->_arriving = true;
    else
        arrive(*tex, std::move(data));
    return tex;
}

std::shared_ptr<Texture> PictureLoader::openFile(std::string key, ImageSize size, ImageSize stored,
                                                 bool forPage, std::string group) {
    auto tex = make(std::move(key), size, stored, forPage, std::move(group));
    // The key doubles as the path that decode() reads.
    queue(*tex, {}, true);
    return tex;
}

std::shared_ptr<Texture> PictureLoader::make(std::string key, ImageSize size, ImageSize stored, bool forPage,
                                             std::string group) {
    std::shared_ptr<Texture> tex(new Texture(std::move(key), size, stored));
    tex->setPackOnUse(forPage);
    tex->setAtlasGroup(std::move(group));
    return tex;
}

void PictureLoader::arrive(Texture& texture, std::string data) {
    queue(texture, std::move(data), false);
}

void PictureLoader::queue(Texture& texture, std::string data, bool readFile) {
    auto job = std::make_shared<PictureJob>();
    // Everything decode() needs is copied into the job, so a worker never touches the texture,
    // which may be destroyed meanwhile.
    job->key = texture.key();
    job->data = std::move(data);
    job->readFile = readFile;
    job->width = texture._width;
    job->height = texture._height;
    job->storedWidth = texture._storedWidth;
    job->storedHeight = texture._storedHeight;
    job->forPage = texture._packOnUse;
    texture._job = job;
    // A weak reference: waiting for a picture does not keep its texture alive.
    _loading.push_back(texture.weak_from_this());
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _queue.push_back(std::move(job));
    }
    _wake.notify_one();
}

void PictureLoader::run() {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] {
            // A negative limit means none, and 0 holds back all workers.
            return _stopping || (!_queue.empty() && (_decoderLimit < 0 || _decoding < _decoderLimit));
        });
        if (_stopping) return;
        std::shared_ptr<PictureJob> job = std::move(_queue.front());
        _queue.pop_front();
        // Changed under the lock, so finish() sees that the job is taken and waits for it instead
        // of decoding it a second time.
        job->state = PictureJob::State::Decoding;
        ++_decoding;
        lock.unlock();
        decode(*job);
        lock.lock();
        --_decoding;
        job->state = PictureJob::State::Done;
        // Wakes all waiters, because each one waits for its own job.
        _done.notify_all();
        if (_queue.empty() && _idleHook) {
            // Copied because setIdleHook may replace it while it runs unlocked. An empty queue
            // does not mean that other workers are done: they may still be decoding.
            auto hook = _idleHook;
            lock.unlock();
            hook();
            lock.lock();
        }
    }
}

void PictureLoader::limitDecoders(int count) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _decoderLimit = count;
    }
    // A higher limit can release several workers at once. A lower one does not interrupt pictures
    // already being decoded.
    _wake.notify_all();
}

void PictureLoader::setIdleHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(_mutex);
    _idleHook = std::move(hook);
}

// Runs without the lock and writes only to the job. The caller must mark it Decoding beforehand
// and Done, under the lock, afterwards.
void PictureLoader::decode(PictureJob& job) const {
    if (job.abandoned) return;
    if (job.readFile) {
        auto data = files().readFile(job.key);
        if (!data) {
            job.reason = "Picture could not be read: " + job.key;
            return;
        }
        job.data = std::move(*data);
    }
    job.ok = decodeImageInto(
        job.data, job.key,
        [&](const ImageView& v) {
            // The texture was created with the announced size, so a different picture is refused.
            // Only the reason is set here; the pixels stay empty, and that is what turns job.ok
            // false at the end.
            if (v.width != job.width || v.height != job.height) {
                char line[64];
                std::snprintf(line, sizeof line, "Picture is %dx%d, not %dx%d: ", v.width, v.height,
                              job.width, job.height);
                // The key is appended outside the fixed buffer, so a long one is not cut.
                job.reason = line + job.key;
                return;
            }
            Image smaller;
            ImageView kept = v;
            if (job.storedWidth != v.width || job.storedHeight != v.height) {
                smaller = downscale(v, job.storedWidth, job.storedHeight);
                kept = smaller.view();
            }
            if (job.forPage) {
                job.pagePixels = TextureAtlas::prepare(kept);
                // kept may be the reduced picture, so the full size is recorded beside its pixels.
                job.pagePixels.width = job.width;
                job.pagePixels.height = job.height;
                return;
            }
            job.opaque = v.opaque;
            if (!smaller.empty()) {
                job.image = std::move(smaller);
                return;
            }
            job.image.width = v.width;
            job.image.height = v.height;
            // v is only a view, so its pixels are copied into the job; the downscaled image above
            // is owned and can be moved.
            job.image.pixels.assign(v.pixels, v.pixels + static_cast<size_t>(v.width) * v.height * 4);
        },
        job.reason);
    // Decoding counts as successful only if the kind of result that takeIn will use is really
    // there.
    job.ok = job.ok && (job.forPage ? !job.pagePixels.withGutter.empty() : !job.image.empty());
    // The file's bytes are not needed any more.
    std::string().swap(job.data);
}

// On return the texture no longer waits for its job. A queued job is decoded here, one in a
// worker's hands is waited for, and a finished one is taken in directly. The local pointer keeps
// the job alive when takeIn resets the texture's own.
void PictureLoader::finish(Texture& texture, Texture* near, const DrawList* drawing) {
    std::shared_ptr<PictureJob> job = texture._job;
    if (!job) return;
    ++_late;
    log(LogLevel::Debug, "Picture drawn before it was ready: %s", texture.key().c_str());
    std::unique_lock<std::mutex> lock(_mutex);
    if (job->state == PictureJob::State::Queued) {
        // Not started yet: decoded here, which is sooner than waiting for a worker to get to it.
        std::erase(_queue, job);
        // Taken off the queue and marked under one lock, so no worker can start it as well.
        job->state = PictureJob::State::Decoding;
        lock.unlock();
        decode(*job);
        lock.lock();
        job->state = PictureJob::State::Done;
    }
    _done.wait(lock, [&] { return job->state == PictureJob::State::Done; });
    lock.unlock();
    takeIn(texture, *job, near, drawing);
}

void PictureLoader::takeIn(Texture& texture, PictureJob& job, Texture* near, const DrawList* drawing) {
    // Without its job the texture counts as served: finish() returns early for it and update()
    // drops it from _loading.
    texture._job.reset();
    if (!job.ok) {
        // Damaged past its header: drawn as nothing, the game goes on.
        log(LogLevel::Warning, "%s",
            job.reason.empty() ? ("Image could not be decoded: " + job.key).c_str() : job.reason.c_str());
        texture._packOnUse = false;
        texture._image = Image::blank(texture._storedWidth, texture._storedHeight);
        return;
    }
    if (job.forPage) {
        // The pixels are used again below if the page refuses them, which relies on adopt leaving
        // them in place when it returns false.
        if (textureAtlas().adopt(texture, std::move(job.pagePixels), near, drawing)) return;
        // Its page cannot grow while the frame is listed: drawn alone now, packed between frames.
        texture._image = unpacked(job.pagePixels);
        // Only a refusal during drawing is tried again, by the next update(); otherwise the
        // picture keeps its own image.
        if (drawing) _packLater.emplace_back(texture.weak_from_this(), std::move(job.pagePixels));
    } else {
        texture._image = std::move(job.image);
        texture._opaque = job.opaque;
    }
    texture._packOnUse = false;
    _awaitingUpload.push_back(texture.weak_from_this());
}

// Call between frames. Decodes first if there are no workers, then compacts the pages, packs what
// was postponed during drawing, and finally takes in every finished picture.
void PictureLoader::update() {
    std::vector<std::shared_ptr<PictureJob>> inline_;
    if (_threads.empty()) {
        // No workers: the oldest queued pictures are decoded here, within the frame's share.
        std::lock_guard<std::mutex> lock(_mutex);
        long pixels = 0;
        // The share is tested before each picture is added, so one larger than the whole share is
        // still taken and the queue always moves on.
        while (!_queue.empty() && pixels < kPixelsPerUpdate) {
            pixels += static_cast<long>(_queue.front()->width) * _queue.front()->height;
            _queue.front()->state = PictureJob::State::Decoding;
            inline_.push_back(std::move(_queue.front()));
            _queue.pop_front();
        }
    }
    for (auto& job : inline_) {
        decode(*job);
        std::lock_guard<std::mutex> lock(_mutex);
        job->state = PictureJob::State::Done;
    }
    textureAtlas().compact();
    // Textures that have died or been packed since are skipped.
    for (auto& [weak, pixels] : _packLater)
        if (auto tex = weak.lock(); tex && !tex->isPacked())
            textureAtlas().adopt(*tex, std::move(pixels), nullptr, nullptr);
    _packLater.clear();
    std::vector<std::pair<std::shared_ptr<Texture>, std::shared_ptr<PictureJob>>> ready;
    for (auto it = _loading.begin(); it != _loading.end();) {
        std::shared_ptr<Texture> tex = it->lock();
        // Either the texture is gone or finish() has already taken its picture.
        if (!tex || !tex->_job) {
            it = _loading.erase(it);
            continue;
        }
        std::shared_ptr<PictureJob> job = tex->_job;
        bool done = false;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            // Once a job is Done no worker writes to it again, so takeIn can read it without the
            // lock.
            done = job->state == PictureJob::State::Done;
        }
        if (!done) {
            ++it;
            continue;
        }
        // Strong references from here on keep the texture and its job alive until takeIn has run.
        ready.emplace_back(std::move(tex), std::move(job));
        it = _loading.erase(it);
    }
    // The largest pictures first: pages pack tighter that way.
    auto area = [](const std::shared_ptr<PictureJob>& job) {
        const Image& p = job->pagePixels.withGutter;
        // Pictures that are damaged or not meant for a page count as 0 and come last, in their
        // loading order because the sort is stable.
        return job->forPage && job->ok ? static_cast<long>(p.width) * p.height : 0L;
    };
    std::stable_sort(ready.begin(), ready.end(),
                     [&](const auto& a, const auto& b) { return area(a.second) > area(b.second); });
    for (auto& [tex, job] : ready)
        takeIn(*tex, *job, nullptr, nullptr);
}

// Null entries count as ready, and with _lockstep set the answer is true whatever the pictures'
// state.
bool PictureLoader::ready(const std::vector<std::shared_ptr<Texture>>& pictures) const {
    return _lockstep ||
           std::all_of(pictures.begin(), pictures.end(), [](const auto& p) { return !p || p->isOnGpu(); });
}

size_t PictureLoader::pending() const {
    size_t n = 0;
    // _loading may still hold expired entries until the next update(), hence the lock before
    // counting.
    for (auto& weak : _loading)
        if (auto tex = weak.lock(); tex && tex->isEncoded()) ++n;
    return n;
}

std::vector<std::shared_ptr<Texture>> PictureLoader::awaitingUpload() {
    std::vector<std::shared_ptr<Texture>> out;
    // Entries stay listed until the texture is gone, packed, on the GPU or without an image, so
    // repeated calls return the same textures until they are uploaded.
    std::erase_if(_awaitingUpload, [&](const std::weak_ptr<Texture>& weak) {
        auto tex = weak.lock();
        if (!tex || tex->isPacked() || tex->gpu.id != 0 || tex->image().empty()) return true;
        out.push_back(std::move(tex));
        return false;
    });
    return out;
}

PictureLoader& pictureLoader() {
    // Built on the first call, which also starts the workers; its destructor joins them at exit.
    static PictureLoader loader;
    return loader;
}

} // namespace eng
