/*
** midiaudio/plugins/plugin_window.h
** The desktop window a wrapper shows its plug-in's editor in: it takes
** part in the application's active window, tells the wrapper when the
** user closes it, and asks the peer for a native view without layer
** backing when the engine object does not want one.
*/
#pragma once

#include "midiaudio/plugins/jpluginwrapper.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor::plugins {

class PluginWindow : public juce::DocumentWindow {
public:
    // The peer style bit for a native view without layer backing.
    static constexpr int kNoLayerBacking = 0x8000;

    PluginWindow(jpluginwrapper *owner, const juce::String &title, bool viewWantsLayer);
    ~PluginWindow() override;

    void activeWindowStatusChanged() override;
    int getDesktopWindowStyleFlags() const override;
    void closeButtonPressed() override;

    /* To front with the focus; its top-left corner to (x, y) unless both
       are 0. */
    void bringEditorWindowToFront(int x, int y);

    /* Set by the wrapper as it closes the window: activation that comes
       while it goes claims nothing. */
    void markClosing() { closing_ = true; }

private:
    jpluginwrapper *owner_;
    bool viewWantsLayer_;
    bool closing_ = false;

    JUCE_DECLARE_NON_COPYABLE(PluginWindow)
};

} // namespace qor::plugins
