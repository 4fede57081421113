/*
 * Sends POST requests through the browser's fetch and gathers the answers for poll(). Each request
 * gets its own heap-allocated Pending, which travels as the fetch's user data to finished(), the
 * callback for both success and failure; that stores the answer under the request's id and frees
 * the Pending.
 */
#include "engine/platform/web/FetchHttpClient.h"

#include <emscripten/fetch.h>

#include <cstring>

namespace eng {
namespace {

struct Pending {
    std::shared_ptr<std::vector<std::pair<uint64_t, HttpResponse>>> answers;
    uint64_t id;
    // A copy, because the fetch reads the body through a pointer after postJson() has returned and
    // the caller's string may be gone.
    std::string body;
};

void finished(emscripten_fetch_t* fetch) {
    auto* pending = static_cast<Pending*>(fetch->userData);
    HttpResponse r;
    r.status = fetch->status;
    if (fetch->data && fetch->numBytes > 0) r.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    // A refused connection, a CORS refusal and a timeout all come back as status 0.
    if (r.status == 0) r.error = "no answer";
    pending->answers->emplace_back(pending->id, std::move(r));
    delete pending;
    emscripten_fetch_close(fetch);
}

} // namespace

uint64_t FetchHttpClient::postJson(const std::string& url, const std::string& body) {
    static const char* const kHeaders[] = {"Content-Type", "application/json", nullptr};
    auto* pending = new Pending{_answers, _next++, body};
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "POST");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.requestHeaders = kHeaders;
    attr.requestData = pending->body.data();
    attr.requestDataSize = pending->body.size();
    attr.timeoutMSecs = 15000;
    attr.userData = pending;
    attr.onsuccess = finished;
    attr.onerror = finished;
    // Read before the fetch starts: from then on finished() owns `pending` and deletes it.
    const uint64_t id = pending->id;
    emscripten_fetch(&attr, url.c_str());
    return id;
}

std::vector<std::pair<uint64_t, HttpResponse>> FetchHttpClient::poll() {
    return std::exchange(*_answers, {});
}

} // namespace eng
