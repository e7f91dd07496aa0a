/*
** runtime/ipc/wrapper_interprocess_connection.h
** The connection behind an "ipcwrapper": JUCE's interprocess connection
** to a port on this machine, telling the wrapper's owner what arrives.
*/
#pragma once

#include "qor/types.h"

#include <juce_events/juce_events.h>

namespace qor {

class WrapperInterprocessConnection : public juce::InterprocessConnection {
public:
    /* Tries to connect at once. */
    WrapperInterprocessConnection(object *wrapper, object *owner, int port);
    ~WrapperInterprocessConnection() override;

    /* Connects to 127.0.0.1 at the port, waiting up to 2,000 ms. */
    bool connect();
    /* The text and its zero byte as one message, connecting first when
       needed; nothing when that fails. */
    void sendText(const char *text);

    void connectionMade() override;
    void connectionLost() override;
    void messageReceived(const juce::MemoryBlock &message) override;

private:
    object *wrapper_;
    object *owner_;
    int port_;
};

} // namespace qor
