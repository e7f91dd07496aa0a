/*
** patcherview/view/patcherview_event_context_listener.cpp
** The event-context listener of the views. The toolkit hands it the
** peer of each window event; the window object the view stored on that
** peer's component becomes the context's object.
*/
#include "patcherview/view/patcherview_event_context_listener.h"

#include "qor/eventcontext.h"

namespace {

const juce::Identifier k_param{"qor_eventcontextparam"};

// Pointer and key events of a window: the only kinds whose data is a peer.
juce::ComponentPeer *peer_of(int type, void *data) {
    if (type < juce::EventContextListener::mouse || type > juce::EventContextListener::window)
        return nullptr;
    auto *peer = static_cast<juce::ComponentPeer *>(data);
    return peer && juce::ComponentPeer::isValidPeer(peer) ? peer : nullptr;
}

} // namespace

qlong patcherview_eventcontext_variant(int type) {
    switch (type) {
    case juce::EventContextListener::mouse: return 512;
    case juce::EventContextListener::keyboard: return 768;
    case juce::EventContextListener::command: return 256;
    case juce::EventContextListener::paint: return 770;
    case juce::EventContextListener::window: return 771;
    default: return 0;
    }
}

void patcherview_set_eventcontextparam(juce::ComponentPeer *peer, object *window) {
    if (!peer)
        return;
    auto &properties = peer->getComponent().getProperties();
    if (window)
        properties.set(k_param, juce::var(static_cast<juce::int64>(reinterpret_cast<intptr_t>(window))));
    else
        properties.remove(k_param);
}

object *patcherview_get_eventcontextparam(juce::ComponentPeer *peer) {
    if (!peer)
        return nullptr;
    const juce::var *v = peer->getComponent().getProperties().getVarPointer(k_param);
    return v ? reinterpret_cast<object *>(static_cast<intptr_t>(static_cast<juce::int64>(*v)))
             : nullptr;
}

PatcherviewEventContextListener::~PatcherviewEventContextListener() = default;

void PatcherviewEventContextListener::eventContextBegin(int type, void *param, int) {
    eventcontext_begin(2, patcherview_eventcontext_variant(type), nullptr,
                       patcherview_get_eventcontextparam(peer_of(type, param)));
}

void PatcherviewEventContextListener::eventContextEnd(int) { eventcontext_end(); }
