/*
 * Stands in for both posting sinks and gathers their lines under one lock, without passing them on
 * to the sinks it replaced.
 */
#include "support/post_capture.h"

namespace qor::test {

PostCapture::PostCapture() {
    previous = post_setsink(&PostCapture::receive, this);
    previous_tap = post_setcposttap(&PostCapture::receive_log, this);
}

PostCapture::~PostCapture() {
    // Puts back what the constructor found, so nested captures must end in the reverse order of
    // their making.
    post_setcposttap(previous_tap.sink, previous_tap.context);
    post_setsink(previous.sink, previous.context);
}

void PostCapture::receive(void *self, int kind, object *owner, const char *text) {
    auto *capture = static_cast<PostCapture *>(self);
    std::lock_guard<std::mutex> hold(capture->lock);
    capture->received.push_back({kind, owner, text});
}

void PostCapture::receive_log(void *self, const char *text) {
    // No lock is taken here, because receive locks the same non-recursive mutex.
    receive(self, kSystemLog, nullptr, text);
}

std::vector<PostCapture::Line> PostCapture::lines() const {
    std::lock_guard<std::mutex> hold(lock);
    return received;
}

size_t PostCapture::count(const std::string &fragment, int kind) const {
    std::lock_guard<std::mutex> hold(lock);
    size_t n = 0;
    // An empty fragment is found in every text, so it counts by kind alone.
    for (const Line &l : received)
        if ((kind < 0 || l.kind == kind) && l.text.find(fragment) != std::string::npos)
            ++n;
    return n;
}

void PostCapture::clear() {
    std::lock_guard<std::mutex> hold(lock);
    received.clear();
}

} // namespace qor::test
