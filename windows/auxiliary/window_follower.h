/*
** windows/auxiliary/window_follower.h
** Keeps one desktop component with another top-level window: moved by
** the same amount along the chosen edges, brought to the front and shown
** or hidden with it. Both are held weakly: either may go first.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class WindowFollower : public juce::ComponentListener {
public:
    // The edges of the followed window the follower keeps its distance
    // to; one horizontal and one vertical edge count.
    enum Edges { leftEdge = 1, rightEdge = 2, topEdge = 4, bottomEdge = 8 };

    // Follows the top-level component of followed.
    WindowFollower(juce::Component *follower, juce::Component *followed, int edges);
    ~WindowFollower() override;

    void componentMovedOrResized(juce::Component &, bool wasMoved, bool wasResized) override;
    void componentBroughtToFront(juce::Component &) override;
    void componentVisibilityChanged(juce::Component &) override;
    void componentBeingDeleted(juce::Component &) override;

    // Null once the followed window is gone.
    juce::Component *getFollowed() const { return followed.getComponent(); }
    int getEdges() const { return edges; }
    // The distances are measured again from where both stand now.
    void setEdges(int newEdges);
    juce::Point<int> getOffset() const { return offset; }

    // Where the follower goes for the followed window's bounds.
    static juce::Point<int> placeFor(juce::Rectangle<int> followed, int edges,
                                     juce::Point<int> offset);
    // The follower's distance to the followed window's edges.
    static juce::Point<int> offsetFor(juce::Rectangle<int> follower, juce::Rectangle<int> followed,
                                      int edges);

private:
    juce::Component::SafePointer<juce::Component> follower, followed;
    int edges;
    juce::Point<int> offset;

    JUCE_DECLARE_NON_COPYABLE(WindowFollower)
};
