/*
** files/loading/frontmost_patcher.cpp
** The patcher a loader's message is shown in: the active window's when it
** is a patcher in a visible view, else the console window's.
*/
#include "files/loading/loading_hooks.h"
#include "files/loading/loading_internal.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/post.h"
#include "qor/symbol.h"

namespace qor {
namespace {

// The patcher the window shows, when it is one shown in a visible view.
object *shown_patcher(object *window) {
    if (!window || !zgetfn(window, gensym("getassoc")))
        return nullptr;
    auto *owner = static_cast<object *>(object_method(window, gensym("getassoc")));
    auto *patcher =
        owner ? static_cast<object *>(object_attr_getobj(owner, gensym("patcher"))) : nullptr;
    if (!patcher || !jpatcher_is_patcher(patcher))
        return nullptr;
    object *view = jpatcher_get_firstview(patcher);
    return view && patcherview_get_visible(view) ? patcher : nullptr;
}

} // namespace

object *jpatcher_frontmost_or_qorwindow() {
    object *application = gensym("qor")->thing;
    object *window =
        application ? static_cast<object *>(object_attr_getobj(application, gensym("activewindow")))
                    : nullptr;
    if (object *patcher = shown_patcher(window))
        return patcher;
    qorwindowcontroller_showstandalone();
    auto console = loading_hooks().console_patcher;
    return console ? console() : nullptr;
}

} // namespace qor
