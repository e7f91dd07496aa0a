/*
** patcherview/canvas/patcher_look_and_feel.h
** The look of patcher viewports, one for the process: scroll bars that
** fade out (11 pixels, 700 ms) or stay (15 pixels) after the
** "setscrollbarmode" preference, "System Default" asking the platform.
*/
#pragma once

#include "graphics/lookandfeel/qor_look_and_feel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherLookAndFeel : public QorLookAndFeel, private juce::DeletedAtShutdown {
public:
    // Made on the first call; deleted at the toolkit's shut-down.
    static PatcherLookAndFeel *getInstance();

    int getDefaultScrollbarWidth() override;
    int getScrollbarFadeOutTime();

    ~PatcherLookAndFeel() override;

private:
    PatcherLookAndFeel();
};
