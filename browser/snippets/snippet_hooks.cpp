/*
** browser/snippets/snippet_hooks.cpp
** What the snippets hand down to the folders below: the information a
** snippet patcher refreshes and reports when it is written, the drag of a
** snippet file into a patcher, the view's "savesnippet" command, and the
** save-by-name strip of every patcher window's frame.
*/
#include "browser/snippets/snippet_internal.h"
#include "browser/snippets/snippets.h"

#include "patcher/dragdrop/dragdrop_hooks.h"
#include "patcher/patchers/patchers_hooks.h"
#include "patcherview/view/view_hooks.h"
#include "windows/frame/bars/save_by_name_component.h"
#include "windows/frame/frame_hooks.h"
#include "windows/frame/patcher_frame_component.h"

#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace qor::snippets {
namespace {

// The frame around a view's canvas, or null for a view without a window.
PatcherFrameComponent *frame_of(object *view) {
    auto *canvas = static_cast<juce::Component *>(object_method(view, gensym("patchercomponent")));
    return canvas ? canvas->findParentComponentOfClass<PatcherFrameComponent>() : nullptr;
}

void savesnippet(object *view, symbol *command, qlong count, atom *boxes) {
    favoritesave_initclass();
    // The owner shows the strip and frees itself when the strip is done;
    // none is made within a second of the last one.
    object_new(gensym("nobox"), gensym("favoritesave"), view, frame_of(view), command, count, boxes);
}

} // namespace

void install_hooks() {
    PatchersHooks &patchers = patchers_hooks();
    patchers.snippetinfo_update = jpatcher_getsnippetinfo;
    patchers.snippet_written = snippet_written;
    DragDropHooks &drag = dragdrop_hooks();
    drag.wantsdrag_snippet = [](object *patcher, object *d, qlong) {
        return jpatcher_wantsdrag_snippet(patcher, d);
    };
    drag.wantsdrag_url = [](object *patcher, object *d) {
        return jpatcher_wantsdrag_url(patcher, d, 0, nullptr);
    };
    drag.snippet_drop = jpatcher_snippet_drop;
    view_hooks().savesnippet = savesnippet;
    FrameHooks &frame = frame_hooks();
    frame.savebyname_new = [](juce::Component *f) -> juce::Component * {
        return new SaveByNameComponent(f);
    };
    frame.savebyname_show = [](juce::Component *field, object *owner) {
        if (auto *strip = dynamic_cast<SaveByNameComponent *>(field)) {
            strip->setOwner(owner);
            strip->activate(true);
        }
    };
}

} // namespace qor::snippets
