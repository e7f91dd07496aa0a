/*
** runtime/ipc/wrapper_interprocess_connection.cpp
** The ipcwrapper's connection. Its callbacks come on the message thread,
** so the owner hears "handlemessage" there.
*/
#include "runtime/ipc/wrapper_interprocess_connection.h"

#include "qor/ipcwrapper.h"
#include "qor/message.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstring>

namespace qor {

namespace {
// Keeps a socket link to a local port: sendText reopens it when it is down, and incoming blocks
// reach the owner with the wrapper, data pointer and byte count.
constexpr int kConnectTimeoutMs = 2000;
}

WrapperInterprocessConnection::WrapperInterprocessConnection(object *wrapper, object *owner,
                                                             int port)
    : juce::InterprocessConnection(true, IPCWRAPPER_MAGIC), wrapper_(wrapper), owner_(owner),
      port_(port) {
    // A failure here goes unreported; sendText tries again.
    connect();
}

// JUCE needs the disconnect here, before the overrides its callbacks use are gone.
WrapperInterprocessConnection::~WrapperInterprocessConnection() { disconnect(); }

bool WrapperInterprocessConnection::connect() {
    return connectToSocket("127.0.0.1", port_, kConnectTimeoutMs);
}

void WrapperInterprocessConnection::sendText(const char *text) {
    // While no connection can be made, each call may hold its caller for the whole time-out.
    if (!isConnected() && !connect())
        return;
    // The zero byte counts: "stop" goes out as 5 bytes.
    sendMessage(juce::MemoryBlock(text, std::strlen(text) + 1));
}

void WrapperInterprocessConnection::connectionMade() {
    post("WrapperInterprocessConnection(%p): QOR SIDE connection made %d", static_cast<void *>(this),
         port_);
}

void WrapperInterprocessConnection::connectionLost() {
    post("WrapperInterprocessConnection(%p): QOR SIDE connection lost %d", static_cast<void *>(this),
         port_);
}

void WrapperInterprocessConnection::messageReceived(const juce::MemoryBlock &message) {
    // Without an owner the message is dropped. The data belongs to `message`, so the pointer is
    // good only during this call.
    if (owner_)
        object_method(owner_, gensym("handlemessage"), wrapper_, message.getData(),
                      qlong(message.getSize()));
}

} // namespace qor
