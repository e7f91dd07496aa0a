/*
** graphics/input/mouse_cursor.cpp
** Cursors set on boxes and canvases: the box's component in one view, in
** every view of its patcher, or the view's canvas. Views hand out their
** components through messages, so this layer needs nothing of theirs.
*/
#include "graphics/input/mouse_cursor.h"

#include "graphics/input/toolkit_running.h"
#include "graphics/surface/image_surface.h"

#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

namespace {

juce::Component *box_component(object *view, object *box) {
    return static_cast<juce::Component *>(object_method(view, gensym("boxcomponent"), box));
}

void apply(object *view, object *box, const juce::MouseCursor &cursor) {
    if (box && view) {
        if (juce::Component *c = box_component(view, box))
            c->setMouseCursor(cursor);
    } else if (box) {
        object *patcher = jbox_get_patcher(box);
        for (object *v = patcher ? jpatcher_get_firstview(patcher) : nullptr; v;
             v = patcherview_get_nextview(v))
            if (juce::Component *c = box_component(v, box))
                c->setMouseCursor(cursor);
    } else if (view) {
        auto *canvas = static_cast<juce::Component *>(
            object_method(view, gensym("patchercontentcomponent")));
        if (canvas) {
            canvas->setMouseCursor(cursor);
            // The pointer may rest over the canvas already: show it now,
            // not at the next move.
            canvas->updateMouseCursor();
        }
    }
}

} // namespace

namespace qor {

juce::MouseCursor mouse_cursor(long type) {
    if (type < JMOUSE_CURSOR_NONE || type > JMOUSE_CURSOR_RESIZE_BOTTOMRIGHTCORNER)
        return juce::MouseCursor::NormalCursor;
    return static_cast<juce::MouseCursor::StandardCursorType>(type + 1);
}

} // namespace qor

extern "C" {

void jmouse_setcursor(object *view, object *box, t_jmouse_cursortype type) {
    if (qor::toolkit_running())
        apply(view, box, qor::mouse_cursor(type));
}

void jmouse_setcursor_surface(object *view, object *box, t_jsurface *surface, int x, int y) {
    if (!qor::toolkit_running() || !surface)
        return;
    const juce::Image image = jgraphics_image_from_surface(surface);
    if (image.isValid())
        apply(view, box, juce::MouseCursor(image, x, y));
}

} // extern "C"
