/*
** midiaudio/plugins/plugin_editor.cpp
** The wrapper's editors: the plug-in's own editor (or the generic one) in
** its window, opened, raised and closed; "windowrect"; and the editor
** views handed out by "geteditor", whose editors go before the instance
** they show.
*/
#include "midiaudio/plugins/jpluginwrapper_editorview.h"
#include "midiaudio/plugins/plugin_messages.h"
#include "midiaudio/plugins/plugin_window.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/symbol.h"
#include "windows/wind/jwind.h"

#include <cstddef>
#include <vector>

namespace qor::plugins {

namespace {

// Shows a plug-in's parameters on screen in two independent ways. A wrapper has at most one
// window, kept in editorwindow with its content in editorcomponent, and both fields are set and
// cleared together. It can also hand out several embeddable views, which it records in a list. The
// windows and views show a live instance, so close_editor and drop_editor_views have to run before
// that instance is deleted.
constexpr int kWidth = 400, kHeight = 300, kLeft = 100, kTop = 100;
// What "windowrect" reads without a window worth measuring.
constexpr double kNoWidth = 500, kNoHeight = 200;

PluginWindow *window_of(jpluginwrapper *x) { return static_cast<PluginWindow *>(x->editorwindow); }

// Answers 0 on each path, so the result does not tell whether a window opened.
long openeditor(jpluginwrapper *x, long, long left, long top) {
    juce::AudioPluginInstance *p = instance_of(x);
    if (!p)
        return 0;
    if (PluginWindow *open = window_of(x)) {
        open->bringEditorWindowToFront(int(left), int(top));
        return 0;
    }
    // A plug-in without an editor of its own yields null here, and the generic parameter editor
    // takes its place.
    juce::AudioProcessorEditor *editor = p->createEditorIfNeeded();
    if (!editor)
        editor = new juce::GenericAudioProcessorEditor(*p);
    const bool wantsLayer = x->owner && object_attr_getchar(x->owner, gensym("viewwantslayer"));
    editor->setBroughtToFrontOnMouseClick(false);
    x->editorcomponent = editor;

    auto *window = new PluginWindow(x, p->getName(), wantsLayer);
    window->setSize(kWidth, kHeight);
    // The window now owns the editor and follows its size, so the 400 by 300 set above is only a
    // starting size.
    window->setContentOwned(editor, true);
    window->setTopLeftPosition(kLeft, kTop);
    window->setVisible(true);
    window->setBroughtToFrontOnMouseClick(true);
    x->editorwindow = window;
    // Two zeros mean that no position was asked for, and the window stays at 100, 100. A request
    // of 0, 50 still goes through.
    if (left != 0 || top != 0)
        window->bringEditorWindowToFront(int(left), int(top));
    return 0;
}

void closeeditor(jpluginwrapper *x) { close_editor(x); }

// Builds a new generic editor at each call, even if the plug-in has its own, so views can exist
// beside the window and beside each other.
void *geteditor(jpluginwrapper *x) {
    juce::AudioPluginInstance *p = instance_of(x);
    if (!p)
        return nullptr;
    jpluginwrapper_editorview *view =
        jpluginwrapper_editorview_new(new juce::GenericAudioProcessorEditor(*p));
    if (!view)
        return nullptr;
    // The link and the list entry belong together: the view uses the link to remove itself, and
    // the wrapper uses the list to drop the editors.
    view->wrapper = x;
    if (!x->views)
        x->views = new std::vector<jpluginwrapper_editorview *>();
    x->views->push_back(view);
    return view;
}

void getcomponent(jpluginwrapper *x, juce::Component **out) {
    if (out)
        *out = x->editorwindow ? static_cast<juce::Component *>(x->editorcomponent) : nullptr;
}

// The window has gone through the user's close button (it deletes itself).
void notifyclose(jpluginwrapper *x) {
    // The notice goes out while both fields are still set. They are then cleared without a delete,
    // since the window destroys itself.
    object_notify(x, gensym("windowclosing"), nullptr);
    x->editorwindow = nullptr;
    x->editorcomponent = nullptr;
}

// Without a window the answer is 0, 0, 500, 200. A window measuring 1 by 1 or less gives its real
// position but keeps the 500 by 200 size; 1 by 40 is reported as it is.
qerr windowrect_get(jpluginwrapper *x, object *, qlong *argc, atom **argv) {
    char allocated = 0;
    if (atom_alloc_array(4, argc, argv, &allocated) != QERR_NONE)
        return QERR_GENERIC;
    double rect[4] = {0, 0, kNoWidth, kNoHeight};
    if (PluginWindow *window = window_of(x)) {
        const juce::Rectangle<int> r = window->getScreenBounds();
        rect[0] = r.getX();
        rect[1] = r.getY();
        if (r.getWidth() > 1 || r.getHeight() > 1) {
            rect[2] = r.getWidth();
            rect[3] = r.getHeight();
        }
    }
    for (int i = 0; i < 4; ++i)
        atom_setfloat(*argv + i, rect[i]);
    return QERR_NONE;
}

// The window keeps its place: the rectangle is taken and nothing moves.
qerr windowrect_set(jpluginwrapper *, object *, qlong argc, atom *argv) {
    return argc >= 4 && argv ? qerr(QERR_NONE) : qerr(-1);
}

template <class F> void add(qorclass *c, F *fn, const char *name) {
    class_addmethod(c, qor::as_method(fn), name, ATOM_CANT, 0);
}

} // namespace

void add_editor_messages(qorclass *c) {
    add(c, openeditor, "openeditor");
    add(c, closeeditor, "closeeditor");
    add(c, geteditor, "geteditor");
    add(c, getcomponent, "getcomponent");
    add(c, notifyclose, "notifyclose");
    class_addattr(c, attr_offset_array_new(gensym("windowrect"), gensym("float64"), 4, 0,
                                           qor::as_method(windowrect_get),
                                           qor::as_method(windowrect_set), 0,
                                           qlong(offsetof(jpluginwrapper, windowrect))));
    // Registered along with the messages, because geteditor can make no view until this class
    // exists.
    jpluginwrapper_editorview_initclass();
}

void close_editor(jpluginwrapper *x) {
    PluginWindow *window = window_of(x);
    if (!window)
        return;
    jwind_checkactive(&x->ob);
    window->markClosing();
    window->setVisible(false);
    // Both fields are cleared before the delete, so code that runs during the window's destruction
    // finds no window on the wrapper. The editor needs no delete of its own because the window
    // owns it.
    x->editorcomponent = nullptr;
    x->editorwindow = nullptr;
    delete window;
}

void drop_editor_views(jpluginwrapper *x) {
    if (!x->views)
        return;
    // Dropping an editor leaves this list unchanged, so the loop stays valid. The view objects
    // live on, and a later geteditor starts a new list.
    for (jpluginwrapper_editorview *view : *x->views)
        jpluginwrapper_editorview_dropeditor(view);
    delete x->views;
    x->views = nullptr;
}

} // namespace qor::plugins
