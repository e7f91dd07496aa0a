/*
** runtime/application/interface/interface_messages.cpp
** The menu commands of the application object "qor" as one group of its
** message table, with the commands whose windows and lists come with
** later subsystems: those do what this layer alone can, which for most
** is nothing, so that a menu or a start-up file sending them is heard.
*/
#include "runtime/application/interface/interface.h"
#include "runtime/application/interface/interface_hooks.h"
#include "runtime/application/application_record.h"
#include "runtime/application/application_hooks.h"
#include "runtime/application/documents/document_hooks.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/eventcontext.h"
#include "qor/loader.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

namespace {

using qor::ApplicationObject;

symbol *sym(const char *name) { return gensym(name); }

// What a document opened from a menu loads is not the menu's doing: its
// own event context is cleared around the work.
template <typename Fn> void without_context(Fn fn) {
    eventcontext *saved = eventcontext_set(nullptr);
    fn();
    eventcontext_set(saved);
}

void qor_open(ApplicationObject *, symbol *, qlong, atom *) { without_context(menuload); }

// Recent files and projects are kept by the file subsystem's history,
// and text files open in the text editor; neither is built, so there is
// nothing to open.
void qor_opennothing(ApplicationObject *, symbol *, qlong, atom *) { without_context([] {}); }

qerr qor_itemcommand(ApplicationObject *, symbol *, qlong, atom *, atom *rv) {
    if (rv)
        atom_setlong(rv, 0);
    return QERR_NONE;
}

void qor_newtable(ApplicationObject *, symbol *, qlong, atom *) {
    bug("qor_newtable: no longer supported");
}

void qor_preferences(ApplicationObject *x, symbol *, qlong, atom *) {
    if (class_getifloaded(sym("nobox"), sym("singleinspector")))
        object_new(sym("nobox"), sym("singleinspector"), x);
}

void qor_nothing(ApplicationObject *, symbol *, qlong, atom *) {}

void qor_about(ApplicationObject *, symbol *, qlong, atom *) {
    if (auto show = qor::application_hooks().about_show)
        show();
}

void qor_magnifier(ApplicationObject *, symbol *, qlong, atom *) {
    if (auto toggle = qor::document_hooks().magnifier_toggle)
        toggle();
}

// A chosen item of the editors menu: its id comes second.
void qor_editor(ApplicationObject *, symbol *, qlong argc, atom *argv) {
    auto open = qor::application_hooks().prefeditors_fromcmd;
    if (open && argc >= 2 && argv && atom_gettype(argv + 1) == ATOM_LONG)
        open(atom_getlong(argv + 1));
}

void qor_listnothing(ApplicationObject *, object *, object *) {}

void qor_newpatcher(ApplicationObject *, symbol *, qlong, atom *) {
    if (auto open = qor::interface_hooks().newpatcher)
        open();
}

void qor_listextras_packages(ApplicationObject *, object *menu, object *command) {
    if (auto list = qor::interface_hooks().extras_packages_enumerate)
        list(menu, command);
}

// The chosen item's id is the item message's second atom.
qerr qor_extrapackage(ApplicationObject *, symbol *, qlong argc, atom *argv, atom *rv) {
    auto open = qor::interface_hooks().extras_packages_fromcmd;
    if (open && argc >= 2 && argv && atom_gettype(argv + 1) == ATOM_LONG)
        open(atom_getlong(argv + 1));
    if (rv)
        atom_setlong(rv, 0);
    return QERR_NONE;
}

} // namespace

namespace qor {

void application_addwindowmessages(qorclass *c);
void application_addwindowlisting(qorclass *c);
void application_addwindowhides(qorclass *c);
void application_addclue(qorclass *c);
void application_adddocmessages(qorclass *c);
void application_addbrowsermessages(qorclass *c);
void application_addinterfacelistings(qorclass *c);
void application_addinterfaceupdates(qorclass *c);
void application_addclippingsupdate(qorclass *c);

void application_addmenumessages(qorclass *c) {
    for (const char *name : {"startuptour", "forcestartuptour"})
        class_addmethod(c, as_method(qor_nothing), name, ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_newtable), "newtable", ATOM_GIMME, 0);
    for (const char *name : {"runtime_newtext", "newtext"})
        class_addmethod(c, as_method(qor_nothing), name, ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_about), "about", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_open), "open", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_opennothing), "openastext", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_open), "jopen", ATOM_GIMME, 0);
    for (const char *name :
         {"openrecent", "recentbyname", "openrecentproject", "recentprojectbyname"})
        class_addmethod(c, as_method(qor_opennothing), name, ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_nothing), "midisetup", ATOM_GIMME, 0);
    application_addclippingsupdate(c);
    class_addmethod(c, as_method(qor_editor), "editor", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor::extras_fromcmd), "extra", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(qor_extrapackage), "extrapackage", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(qor_newpatcher), "newpatcher", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor::extras_fromname), "extrabyname", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_itemcommand), "example", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(qor_nothing), "examplebyname", ATOM_GIMME, 0);
    application_addwindowhides(c);
    class_addmethod(c, as_method(qor_magnifier), "magnifier", ATOM_GIMME, 0);
    application_addwindowmessages(c);
    application_addinterfacelistings(c);
    application_addwindowlisting(c);
    class_addmethod(c, as_method(qor::extras_enumerate), "listextras", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor_listextras_packages), "listextras_packages", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor_listnothing), "listexamples", ATOM_CANT, 0);
    application_addsnippetlistings(c);
    application_addinterfaceupdates(c);
    class_addmethod(c, as_method(qor_preferences), "preferences", ATOM_GIMME, 0);
    application_addclue(c);
    application_adddocmessages(c);
    application_addbrowsermessages(c);
    application_addkeycommandmessages(c);
    application_addignoredmessages(c, "menus");
}

} // namespace qor
