/*
** graphics/clipped/clipped_to_path_peer.h
** A window peer with no window: its geometry is the clipped component's
** place on screen, its repaints repaint that component, and focus and
** text input go to the peer of the window the clipped component is in.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ClippedToPathComponent;

class ClippedToPathPeer : public juce::ComponentPeer {
public:
    ClippedToPathPeer(juce::Component &holder, ClippedToPathComponent &owner);
    ~ClippedToPathPeer() override;

    void *getNativeHandle() const override { return nullptr; }
    void setVisible(bool) override {}
    void setTitle(const juce::String &) override {}
    void setBounds(const juce::Rectangle<int> &, bool) override {}
    juce::Rectangle<int> getBounds() const override;
    juce::Point<float> localToGlobal(juce::Point<float> p) override;
    juce::Point<float> globalToLocal(juce::Point<float> p) override;
    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;
    void setMinimised(bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen(bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon(const juce::Image &) override {}
    bool contains(juce::Point<int> localPos, bool trueIfInChildWindow) const override;
    OptionalBorderSize getFrameSizeIfPresent() const override;
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop(bool) override { return true; }
    void toFront(bool) override {}
    void toBehind(juce::ComponentPeer *) override {}
    bool isFocused() const override;
    void grabFocus() override;
    void textInputRequired(juce::Point<int> p, juce::TextInputTarget &target) override;
    void repaint(const juce::Rectangle<int> &area) override;
    void performAnyPendingRepaintsNow() override {}
    void setAlpha(float) override {}
    juce::StringArray getAvailableRenderingEngines() override;

private:
    ClippedToPathComponent &owner_;
};
