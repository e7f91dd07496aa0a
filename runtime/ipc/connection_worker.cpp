/*
** runtime/ipc/connection_worker.cpp
** Opening a URL stream, and the worker thread ("url") of an asynchronous
** request: it only opens and reads; the object work happens when its
** response message arrives on the main thread.
*/
#include "runtime/ipc/connection_worker.h"

#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace qor {

namespace {

constexpr int kMaxRedirects = 5;

struct HTTPResponseMessage : juce::Message {
    juce::MemoryBlock body;
    juce::StringPairArray headers; // keys compared without regard to case
    int status = 0;
};

} // namespace

bool url_is_web(const juce::URL &url) {
    const juce::String scheme = url.getScheme().toLowerCase();
    return scheme == "http" || scheme == "https";
}

std::unique_ptr<juce::WebInputStream> url_stream(const UrlRequest &request) {
    // Parameters stay in the query even for a POST, whose body is the
    // POST data alone.
    auto stream = std::make_unique<juce::WebInputStream>(request.url, false);
    if (request.mimetype.isNotEmpty())
        stream->withExtraHeaders("Content-Type: " + request.mimetype + "\r\n");
    if (request.timeout_ms > 0)
        stream->withConnectionTimeout(request.timeout_ms);
    stream->withNumRedirectsToFollow(kMaxRedirects);
    return stream;
}

hashtab *hashtab_fromstringpair(const juce::StringPairArray &pairs) {
    hashtab *t = hashtab_new(0);
    if (!t)
        return nullptr;
    const juce::StringArray &keys = pairs.getAllKeys();
    const juce::StringArray &values = pairs.getAllValues();
    for (int i = 0; i < keys.size(); ++i)
        hashtab_storesym(t, gensym(keys[i].toRawUTF8()), gensym(values[i].toRawUTF8()));
    return t;
}

ConnectionWorker::ConnectionWorker(UrlRequest request, object *jurl, object *receiver,
                                   juce::String method)
    : juce::Thread("url"), request_(std::move(request)), jurl_(jurl), receiver_(receiver),
      method_(std::move(method)) {}

ConnectionWorker::~ConnectionWorker() {
    cancel();
    signalThreadShouldExit();
    waitForThreadToExit(-1);
}

void ConnectionWorker::cancel() {
    std::lock_guard<std::mutex> hold(lock_);
    cancelled_ = true;
    if (stream_)
        stream_->cancel();
}

void ConnectionWorker::run() {
    auto response = std::make_unique<HTTPResponseMessage>();
    std::unique_ptr<juce::WebInputStream> stream = url_stream(request_);
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (cancelled_)
            return;
        stream_ = stream.get();
    }
    if (stream->connect(nullptr) && !stream->isError()) {
        response->status = juce::jmax(0, stream->getStatusCode());
        response->headers = stream->getResponseHeaders();
        stream->readIntoMemoryBlock(response->body);
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        stream_ = nullptr;
        if (cancelled_)
            return;
    }
    postMessage(response.release());
}

void ConnectionWorker::handleMessage(const juce::Message &message) {
    const auto &response = static_cast<const HTTPResponseMessage &>(message);
    answered_ = true;
    if (!receiver_) {
        object_free(jurl_); // deletes this worker: nothing of it may be touched after
        return;
    }
    hashtab *table = hashtab_fromstringpair(response.headers);
    const juce::String body = response.body.toString();
    symbol *selector = gensym(method_.isEmpty() ? "response" : method_.toRawUTF8());
    object_method(receiver_, selector, jurl_, body.toRawUTF8(), table, qlong(response.status));
    if (table)
        object_free(table);
}

} // namespace qor
