/*
** midiaudio/plugins/plugin_window.cpp
** The plug-in editor's desktop window: activation, its style, and the
** close button, after which the window deletes itself.
*/
#include "midiaudio/plugins/plugin_window.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/symbol.h"
#include "windows/wind/jwind.h"

namespace qor::plugins {

PluginWindow::PluginWindow(jpluginwrapper *owner, const juce::String &title, bool viewWantsLayer)
    : juce::DocumentWindow(title, juce::Colours::lightblue,
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                           true),
      owner_(owner), viewWantsLayer_(viewWantsLayer) {
    // The base class put the window on the desktop before this class's
    // style flags could answer; the native title bar makes the peer again,
    // now with them.
    setUsingNativeTitleBar(true);
}

// However the window goes (the user's close button too), the application
// no longer names its wrapper as the active window: a wrapper freed later
// would be left there.
PluginWindow::~PluginWindow() {
    jwind_checkactive(&owner_->ob);
    clearContentComponent();
}

void PluginWindow::activeWindowStatusChanged() {
    juce::DocumentWindow::activeWindowStatusChanged();
    object *application = gensym("qor")->thing;
    if (!isActiveWindow() || closing_ || !application)
        return;
    object_attr_setobj(application, gensym("activewindow"), &owner_->ob);
    object_attr_setobj(application, gensym("activenonfloatingwindow"), &owner_->ob);
}

int PluginWindow::getDesktopWindowStyleFlags() const {
    const int flags = juce::DocumentWindow::getDesktopWindowStyleFlags();
    return viewWantsLayer_ ? flags : flags | kNoLayerBacking;
}

void PluginWindow::closeButtonPressed() {
    object_method(&owner_->ob, gensym("notifyclose"));
    delete this;
}

void PluginWindow::bringEditorWindowToFront(int x, int y) {
    toFront(true);
    if (x != 0 || y != 0)
        setTopLeftPosition(x, y);
}

} // namespace qor::plugins
