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

    // 15 pixels for scroll bars that stay, 11 for ones that fade out.
    int getDefaultScrollbarWidth() override;
    // Milliseconds before the scroll bars fade out after a scroll: 700, or
    // 0 when they stay ("Always", or the platform keeps them shown).
    int getScrollbarFadeOutTime() override;

    ~PatcherLookAndFeel() override;

private:
    PatcherLookAndFeel();

    static PatcherLookAndFeel *s_instance;
};
