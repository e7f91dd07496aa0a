/*
** patcherview/canvas/patcher_look_and_feel.cpp
** The look of patcher viewports.
*/
#include "patcherview/canvas/patcher_look_and_feel.h"

PatcherLookAndFeel *PatcherLookAndFeel::getInstance() {
    static PatcherLookAndFeel *instance = new PatcherLookAndFeel();
    return instance;
}

PatcherLookAndFeel::PatcherLookAndFeel() = default;

PatcherLookAndFeel::~PatcherLookAndFeel() = default;

int PatcherLookAndFeel::getDefaultScrollbarWidth() { return 15; }

int PatcherLookAndFeel::getScrollbarFadeOutTime() { return 0; }
