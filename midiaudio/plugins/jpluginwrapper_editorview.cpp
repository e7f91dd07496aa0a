/*
** midiaudio/plugins/jpluginwrapper_editorview.cpp
** The editor view object: its viewport, the offset of the editor inside
** it, and the scroll bars its two attributes show.
*/
#include "midiaudio/plugins/jpluginwrapper_editorview.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

// Puts a plug-in editor inside a scrolling viewport and presents the pair as an object. The class
// has to be registered before a view can be made. From then on the viewport owns the editor, and
// the view and its wrapper point at each other. Either side may go first: a freed view takes
// itself off the wrapper's list, and a wrapper that drops its editors cuts the view's link back.
qorclass *g_class = nullptr;

// The view leaves the wrapper's list first, so a later drop_editor_views cannot reach freed
// memory. Deleting the viewport also deletes an editor it still shows.
void editorview_free(jpluginwrapper_editorview *x) {
    if (x->wrapper && x->wrapper->views) {
        auto &views = *x->wrapper->views;
        views.erase(std::remove(views.begin(), views.end(), x), views.end());
    }
    x->wrapper = nullptr;
    if (!x->viewport)
        return;
    if (juce::Component *parent = x->viewport->getParentComponent())
        parent->removeChildComponent(x->viewport);
    delete x->viewport;
    x->viewport = nullptr;
}

void patchercomponent(jpluginwrapper_editorview *x, juce::Component **out) {
    if (x && out)
        *out = x->viewport;
}

// Moves the editor within the viewport, not the viewport itself. The casts cut towards zero, so
// 10.9 becomes 10 and -0.5 becomes 0. Once the editor has been dropped this does nothing.
void updateoffset(jpluginwrapper_editorview *x, double left, double top) {
    if (juce::Component *editor = x->viewport ? x->viewport->getViewedComponent() : nullptr)
        editor->setTopLeftPosition(int(left), int(top));
}

// The flag is stored before the viewport is told, because setScrollBarsShown takes both flags
// together, vertical first.
qerr scroll_set(jpluginwrapper_editorview *x, qlong argc, atom *argv, char *field) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    *field = atom_getlong(argv) != 0;
    if (x->viewport)
        x->viewport->setScrollBarsShown(x->enablevscroll != 0, x->enablehscroll != 0);
    return QERR_NONE;
}
qerr enablehscroll_set(jpluginwrapper_editorview *x, object *, qlong argc, atom *argv) {
    return scroll_set(x, argc, argv, &x->enablehscroll);
}
qerr enablevscroll_set(jpluginwrapper_editorview *x, object *, qlong argc, atom *argv) {
    return scroll_set(x, argc, argv, &x->enablevscroll);
}

} // namespace

void jpluginwrapper_editorview_initclass(void) {
    if (g_class)
        return;
    qorclass *c = class_new("jpluginwrapper_editorview", nullptr,
                            qor::as_method(editorview_free), sizeof(jpluginwrapper_editorview),
                            nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(patchercomponent), "patchercomponent", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(updateoffset), "updateoffset", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(gensym("enablehscroll"), gensym("char"), 0, nullptr,
                                     qor::as_method(enablehscroll_set),
                                     qlong(offsetof(jpluginwrapper_editorview, enablehscroll))));
    class_addattr(c, attr_offset_new(gensym("enablevscroll"), gensym("char"), 0, nullptr,
                                     qor::as_method(enablevscroll_set),
                                     qlong(offsetof(jpluginwrapper_editorview, enablevscroll))));
    class_register(gensym("nobox"), c);
    g_class = c;
}

jpluginwrapper_editorview *jpluginwrapper_editorview_new(juce::Component *editor) {
    auto *x = g_class ? static_cast<jpluginwrapper_editorview *>(object_alloc(g_class)) : nullptr;
    if (!x) {
        // The caller gave the editor away with the call, so a failure must delete it here.
        delete editor;
        return nullptr;
    }
    x->enablehscroll = x->enablevscroll = 0;
    x->wrapper = nullptr;
    x->viewport = new juce::Viewport(juce::String());
    x->viewport->setViewedComponent(editor, true);
    return x;
}

void jpluginwrapper_editorview_dropeditor(jpluginwrapper_editorview *x) {
    // The editor was set with deletion on removal, so showing null in its place destroys it.
    if (x->viewport)
        x->viewport->setViewedComponent(nullptr, true);
    // With the link cut, freeing this view later does not touch the wrapper's list, which
    // drop_editor_views deletes.
    x->wrapper = nullptr;
}
