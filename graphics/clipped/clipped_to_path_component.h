/*
** graphics/clipped/clipped_to_path_component.h
** A live component shown inside any outline. The content sits in a
** holder that is on the desktop through a proxy peer of our own, which
** places it, focuses it and repaints it exactly where the clipped
** component is: the content lays itself out and hears the pointer as if
** it had a window at that spot, while only the clipped component is ever
** seen. Its painting is copied into an image that fills the outline,
** framed by a 5-pixel stroke; only points inside the outline take the
** pointer. Main thread only.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PeerHolderComp;
class ClippedToPathPeer;

class ClippedToPathComponent : public juce::Component {
public:
    ClippedToPathComponent();
    ~ClippedToPathComponent() override;

    // Not owned: the content must be removed (null) or outlive this.
    void setContentComponent(juce::Component *content);
    juce::Component *getContentComponent() const { return content_; }
    void setClippingPath(const juce::Path &path);
    const juce::Path &getClippingPath() const { return path_; }
    // The content and its holder: parts of this component for whoever
    // looks components up on the desktop.
    bool isComponentContentComponentOrHolderComponent(juce::Component *c) const;
    PeerHolderComp *getHolder() const { return holder_.get(); }
    ClippedToPathPeer *getHolderPeer() const { return holder_peer_; }

    bool hitTest(int x, int y) override;
    void resized() override;
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override;

private:
    void passOnMouseEventToPeer(const juce::MouseEvent &e);
    void passOnMouseEventToPeer(const juce::MouseEvent &e, juce::ModifierKeys mods);

    std::unique_ptr<PeerHolderComp> holder_;
    juce::Component *content_ = nullptr;
    juce::Path path_;
    ClippedToPathPeer *holder_peer_ = nullptr;
};
