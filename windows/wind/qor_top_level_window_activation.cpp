/*
** windows/wind/qor_top_level_window_activation.cpp
** What a document window tells the rest of the application when it
** becomes or stops being the window the user works in, and when the
** window manager takes it into full screen or out of it.
*/
#include "windows/wind/qor_top_level_window.h"

#include "qor/attr.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

object *application() { return gensym("qor")->thing; }

object *command_target(object *window) {
    return window ? static_cast<object *>(object_attr_getobj(window, gensym("commandtarget")))
                  : nullptr;
}

} // namespace

void QorTopLevelWindow::notifyActivation(bool active) {
    if (!window_)
        return;
    object_attr_setlong(window_, gensym("active"), active ? 1 : 0);
    object *app = application();
    if (active && app)
        object_attr_setobj(app, gensym("activewindow"), window_);
    if (object *target = command_target(window_))
        object_method(target, gensym("activate"), reinterpret_cast<void *>(qlong(active ? -1 : 0)));
    if (active && app && !floating_)
        object_attr_setobj(app, gensym("activenonfloatingwindow"), window_);
    if (active)
        jm_update();
}

void QorTopLevelWindow::activeWindowStatusChanged() {
    juce::DocumentWindow::activeWindowStatusChanged();
    notifyActivation(isActiveWindow());
    repaint();
}

// Brought forward without the toolkit seeing a change of the active
// window (it already was): the application still learns of it.
void QorTopLevelWindow::broughtToFront() {
    juce::DocumentWindow::broughtToFront();
    object *app = application();
    if (!app || object_attr_getobj(app, gensym("activewindow")) != window_)
        activeWindowStatusChanged();
}

void QorTopLevelWindow::fullScreenChanged(bool entered) {
    if (owner_)
        object_notify(owner_, gensym(entered ? "fullscreen_entered" : "fullscreen_exited"),
                      nullptr);
    if (window_)
        object_attr_touch(window_, gensym("fullscreen"));
}
