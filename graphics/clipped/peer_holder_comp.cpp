/*
** graphics/clipped/peer_holder_comp.cpp
** The holder of a clipped component's content.
*/
#include "graphics/clipped/peer_holder_comp.h"

#include "graphics/clipped/clipped_to_path_component.h"
#include "graphics/clipped/clipped_to_path_peer.h"

// Ties the holder to its clipped component: the peer made for the holder borrows the owner for its
// geometry and focus, and wheel moves skip the owner and go to its parent.
PeerHolderComp::PeerHolderComp(ClippedToPathComponent &owner) : owner_(owner) { setVisible(true); }

PeerHolderComp::~PeerHolderComp() = default;

void PeerHolderComp::mouseWheelMove(const juce::MouseEvent &e,
                                    const juce::MouseWheelDetails &wheel) {
    // Without a parent the wheel move is dropped.
    if (juce::Component *parent = owner_.getParentComponent())
        parent->mouseWheelMove(e.getEventRelativeTo(parent), wheel);
}

juce::ComponentPeer *PeerHolderComp::createNewPeer(int, void *) {
    return new ClippedToPathPeer(*this, owner_);
}
