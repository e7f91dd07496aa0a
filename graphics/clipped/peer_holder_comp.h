/*
** graphics/clipped/peer_holder_comp.h
** The desktop component that holds a clipped component's content; its
** peer is the proxy that follows the clipped component.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ClippedToPathComponent;

class PeerHolderComp : public juce::Component {
public:
    explicit PeerHolderComp(ClippedToPathComponent &owner);
    ~PeerHolderComp() override;

    // The wheel over the holder scrolls what the clipped component lies in.
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override;

protected:
    juce::ComponentPeer *createNewPeer(int styleFlags, void *nativeWindowToAttachTo) override;

private:
    ClippedToPathComponent &owner_;
};
