/*
** runtime/ipc/connection_worker.h
** One HTTP request of a "jurl": how its stream is opened, and the worker
** thread that reads the response and hands it to the main thread.
*/
#pragma once

#include "qor/hashtab.h"
#include "qor/types.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>

namespace qor {

struct UrlRequest {
    juce::URL url;         // with its query parameters and any POST data
    bool post = false;     // the URL carries POST data
    juce::String mimetype; // of the POST data; empty sends no Content-Type
    int timeout_ms = 0;    // 0: the system's own
};

/* Whether the URL is one jurl may fetch: http or https. */
bool url_is_web(const juce::URL &url);

/* The request's stream, set up and not yet connected; at most 5
   redirects are followed. */
std::unique_ptr<juce::WebInputStream> url_stream(const UrlRequest &request);

/* A new table mapping each key to its value, both as symbols. */
hashtab *hashtab_fromstringpair(const juce::StringPairArray &pairs);

class ConnectionWorker : public juce::Thread, public juce::MessageListener {
public:
    ConnectionWorker(UrlRequest request, object *jurl, object *receiver, juce::String method);
    /* Cancels a running request and waits for the thread to end. */
    ~ConnectionWorker() override;

    /* Ends the stream being read, so the thread stops soon. */
    void cancel();
    object *receiver() const { return receiver_; }
    /* The receiver is gone: the response will free the jurl instead. */
    void forgetReceiver() { receiver_ = nullptr; }
    /* The request is still under way: its response has not been handed
       over. The thread may outlive that hand-over by a moment, and a
       receiver that asks again from its response must not be refused. */
    bool busy() const { return !answered_ && isThreadRunning(); }

    void run() override;
    void handleMessage(const juce::Message &message) override;

private:
    UrlRequest request_;
    object *jurl_;
    object *receiver_;
    juce::String method_;
    std::mutex lock_; // guards stream_ and cancelled_ between the thread and cancel()
    juce::WebInputStream *stream_ = nullptr;
    bool cancelled_ = false;
    bool answered_ = false; // main thread only
};

} // namespace qor
