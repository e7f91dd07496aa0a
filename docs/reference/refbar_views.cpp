/*
** docs/reference/refbar_views.cpp
** The reference bar in its views: a component for every new view, each
** forgotten when its view goes, so that a filter or a scroll never
** reaches a deleted one; every filter refreshes every view's list.
*/
#include "docs/reference/refbar_box.h"

#include "docs/reference/refbar_component.h"

#include "core/classes/class_record.h"

#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/symbol.h"

#include <algorithm>

namespace {

using qor::as_method;

void newpatcherview(_refbar *x, object *view) {
    auto *c = new refbarComponent(x);
    c->setVisible(true);
    x->views->push_back({view, c});
    object_method(view, gensym("setcontainedcomponent"), x, c);
    qor::refbar_filter_startswith(x, gensym(""));
}

void freepatcherview(_refbar *x, object *view) {
    x->views->erase(std::remove_if(x->views->begin(), x->views->end(),
                                   [view](const RefbarView &v) { return v.view == view; }),
                    x->views->end());
}

void nothing(_refbar *, object *) {}

void scrolltocategory(_refbar *x, symbol *name) {
    void *c = nullptr;
    if (!x->categorytable || hashtab_lookup(x->categorytable, name, &c) != QERR_NONE || !c)
        return;
    for (const RefbarView &v : *x->views)
        v.component->getListBox()->scrollToSectionHeader(c);
}

} // namespace

namespace qor {

void refbar_refresh_views(_refbar *x) {
    for (const RefbarView &v : *x->views)
        v.component->getListBox()->updateContent();
}

void refbar_addviewmethods(qorclass *c) {
    class_addmethod(c, as_method(newpatcherview), "newpatcherview", ATOM_CANT, 0);
    class_addmethod(c, as_method(freepatcherview), "freepatcherview", ATOM_CANT, 0);
    class_addmethod(c, as_method(nothing), "patcherview_vis", ATOM_CANT, 0);
    class_addmethod(c, as_method(nothing), "patcherview_invis", ATOM_CANT, 0);
    class_addmethod(c, as_method(scrolltocategory), "scrolltocategory", ATOM_CANT, 0);
}

} // namespace qor
