/*
** windows/frame/tabs/tab_data.cpp
** A tab's record: the view of the tab's patcher in the window, made as
** the window's other views are (in the window's holder), or the window's
** own view when the tab shows the window's own patcher.
*/
#include "windows/frame/tabs/tab_data.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

object *holder_of(object *view) {
    object *holder = nullptr;
    object_method(view, gensym("getholder"), &holder);
    return holder;
}

object *make_view(object *patcher, object *holder) {
    atom args[3];
    atom_setobj(args, patcher);
    atom_setsym(args + 1, gensym("jwind"));
    atom_setobj(args + 2, holder);
    auto *view =
        static_cast<object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 3, args));
    if (view)
        object_method(view, gensym("vis"));
    return view;
}

} // namespace

TabData::TabData(object *ownerView, object *entry)
    : ownerview(ownerView), tabentry(entry), view(nullptr), component(nullptr) {
    object *tabpatcher = static_cast<object *>(object_attr_getobj(entry, gensym("tabpatcher")));
    if (tabpatcher &&
        tabpatcher == static_cast<object *>(object_attr_getobj(ownerView, gensym("patcher"))))
        view = ownerView;
    else if (tabpatcher)
        view = make_view(tabpatcher, holder_of(ownerView));
    if (view)
        component = static_cast<juce::Component *>(object_method(view, gensym("patchercomponent")));
}

TabData::~TabData() {
    if (view && view != ownerview)
        object_free(view);
}
