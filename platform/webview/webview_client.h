/*
** platform/webview/webview_client.h
** The program's end of one web-view helper: the helper started without a
** shell on one end of a socket pair, its messages read on the message
** thread as they arrive, and the helper ended and reaped when the client
** goes. A helper that ends, or whose bytes cannot be framed, is reported
** once and stopped; it never takes the program with it.
*/
#pragma once

#include "platform/webview/webview_protocol.h"

#include <memory>
#include <string>
#include <sys/types.h>

namespace qor::platform {

class WebviewClient {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        /* A message of the helper, on the message thread; its text lies in
           the client's buffer and lasts until this returns. */
        virtual void webviewMessage(const WebviewFrame &message) = 0;
        /* The helper is gone (ended, or refused for its bytes); `why` is the
           text for the console. The client may be deleted from here. */
        virtual void webviewEnded(const std::string &why) = 0;
    };

    explicit WebviewClient(Listener &listener) : listener_(listener) {}
    ~WebviewClient();
    WebviewClient(const WebviewClient &) = delete;
    WebviewClient &operator=(const WebviewClient &) = delete;

    /* The helper's full name: beside the running executable, else where the
       build put it; empty when neither is an executable file. */
    static std::string helper_path();

    /* Starts the helper at `helper` embedding into X11 window `host`. False
       (with `why`) when it cannot be started; a running one is stopped
       first. */
    bool start(const std::string &helper, unsigned long host, std::string *why);
    /* Whether a helper is running, as far as the client has heard. */
    bool running() const { return fd_ >= 0; }
    pid_t pid() const { return pid_; }
    /* Sends one message; false when there is no helper or it is gone. */
    bool send(const WebviewMessage &message);
    /* Ends the helper, if any, and forgets it. */
    void stop();

private:
    void readable();
    void end(const std::string &why);

    Listener &listener_;
    int fd_ = -1;
    pid_t pid_ = -1;
    WebviewReader reader_;
    std::string sending_; // kept from one message to the next
    // Shared with the callbacks in flight, which stop once the client went.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

/* Maps or unmaps a host window on the toolkit's display: the toolkit keeps
   its embedding host windows mapped whatever their component's
   visibility. */
void webview_host_show(unsigned long host, bool show);

} // namespace qor::platform
