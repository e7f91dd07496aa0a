/*
** patcher/notify/patcher_notify_method.cpp
** What the patcher hears: its own attribute changes (it is attached to
** itself), changed object defaults, its project going away and its
** views' selection and drag notices.
*/
#include "patcher/notify/patcher_notify.h"

#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_symbols.h"
#include "patcher/patchers/patchers_hooks.h"
#include "patcher/tabs/patcher_tabs.h"
#include "patcher/windows/patcher_windows.h"

#include "qor/attr.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/symbol.h"

namespace {

symbol *sym(const char *text) { return gensym(text); }

// The name of the attribute a notice is about.
symbol *attribute_name(void *data) {
    auto *attr = static_cast<object *>(data);
    return attr ? static_cast<symbol *>(object_method(attr, sym("getname"))) : nullptr;
}

} // namespace

extern "C" qerr jpatcher_notify(object *p, symbol *, symbol *message, void *sender, void *data) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return QERR_NONE;
    if (sender == p && message == sym("patcherattrchange")) {
        // The editing controller names the attribute; it is no attribute object.
        auto *name = static_cast<symbol *>(data);
        qor::PatchersHooks &h = qor::patchers_hooks();
        if (name && h.style_attrchanged && h.attr_isstyleattr && h.attr_isstyleattr(p, name))
            h.style_attrchanged(p, name);
        jpatcher_redraw(p);
    } else if (sender == p && message == sym("attr_modified")) {
        if (attribute_name(data) == ps_title) {
            if (object *view = jpatcher_get_firstview(p))
                if (object_getmethod(view, sym("commandupdate")))
                    object_method(view, sym("commandupdate"));
            patchertabimpl_updatename(x->p_tab);
        }
    } else if (message == sym("defaultvaluechanged")) {
        jpatcher_defaultvaluechanged(p, static_cast<object *>(sender),
                                     static_cast<const t_defaultchange *>(data));
    } else if (message == sym("defaultupdatetransaction")) {
        jpatcher_defaultupdatetransaction(p, static_cast<object *>(sender));
    } else if (message == ps_free && sender && sender == x->project) {
        object_detach_byptr(x, x->project);
        x->project = nullptr;
    } else if (sender && sender != p && x->p_views &&
               linklist_objptr2index(x->p_views, sender) >= 0) {
        jpatcher_tinge_viewnotice(p, static_cast<object *>(sender), message, data);
    } else if (message == sym("param_valuechanged") && data == reinterpret_cast<void *>(1)) {
        if (x->p_extra && x->p_extra->snapshotlist &&
            object_getmethod(x->p_extra->snapshotlist, sym("devalidate")))
            object_method(x->p_extra->snapshotlist, sym("devalidate"));
    }
    return QERR_NONE;
}
