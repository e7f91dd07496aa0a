/*
** windows/frame/bars/mouse_hider.h
** Hides the pointer while the user types in a box, and shows it again as
** soon as the mouse is used: moved more than 3 units from where it was
** hidden, pressed or dragged. One for the whole application, made on
** first use and deleted at shut-down (which shows the pointer again).
** Hiding goes through the system services' counted hide and show, so a
** second hide before the pointer came back does nothing. Main thread
** only.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MouseHider : public juce::MouseListener, public juce::DeletedAtShutdown {
public:
    ~MouseHider() override;

    static MouseHider *getInstance();

    void hideUntilMouseMoves();
    void showCursor();
    bool isHidden() const { return hidden_; }

    void mouseMove(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;

private:
    MouseHider() = default;

    bool hidden_ = false;
    juce::Point<float> hidden_at_;
};
