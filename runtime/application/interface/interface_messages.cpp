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
#include "qor/preferences.h"
#include "qor/symbol.h"

namespace {

using qor::ApplicationObject;

symbol *sym(const char *name) { return gensym(name); }

// What a document opened from a menu loads is not the menu's doing: its
// own event context is cleared around the work.
template <typename Fn> void without_context(Fn fn) {
    // eventcontext_set hands back the context it replaces, and that one is put back after fn. fn
    // therefore has to return normally: leaving it by an exception would skip the second call and
    // keep the context null for the rest of the event.
    eventcontext *saved = eventcontext_set(nullptr);
    fn();
    eventcontext_set(saved);
}

// Registered under both "open" and "jopen"; the message name and its atoms are ignored, so the two
// behave alike.
void qor_open(ApplicationObject *, symbol *, qlong, atom *) { without_context(menuload); }

// Text files open in the text editor; without one there is nothing to
// open.
void qor_openastext(ApplicationObject *, symbol *, qlong, atom *) {
    // The slot is read once into a local, tested, and passed on as fn. An empty slot makes the
    // command do nothing, and then the event context isn't touched either.
    if (auto open = qor::document_hooks().texteditor_open)
        without_context(open);
}

// A new, empty text editor window.
void qor_newtext(ApplicationObject *, symbol *, qlong, atom *) {
    if (auto make = qor::document_hooks().texteditor_new)
        make();
}

// A chosen item of an enumerated menu: its id is the item message's
// second atom.
bool item_id(qlong argc, atom *argv, qlong *id) {
    // For a message with the atoms 3 and 17 the id is 17. With a single atom, or a second one that
    // is not an integer, the answer is false and *id stays as it was, so callers that leave id
    // uninitialised may read it only after true.
    if (argc < 2 || !argv || atom_gettype(argv + 1) != ATOM_LONG)
        return false;
    *id = atom_getlong(argv + 1);
    return true;
}

// By name: the first atom, a symbol.
symbol *item_name(qlong argc, atom *argv) {
    // Null covers an empty message as well as a first atom of another type: a name made of digits
    // that arrives as a number is not converted and opens nothing.
    return argc >= 1 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
}

// The hook is tested before the atoms are parsed, and open runs only when both tests pass, which
// is what guarantees that id has been set by then.
void qor_openrecent(ApplicationObject *, symbol *, qlong argc, atom *argv) {
    qlong id;
    auto open = qor::interface_hooks().recent_fromcmd;
    if (open && item_id(argc, argv, &id))
        without_context([&] { open(id); });
}

void qor_recentbyname(ApplicationObject *, symbol *, qlong argc, atom *argv) {
    auto open = qor::interface_hooks().recent_fromname;
    // The initialiser fetches the name first, then the condition needs both the hook and the name.
    // The lambda captures by reference, which holds because without_context calls it before
    // returning.
    if (symbol *name = item_name(argc, argv); open && name)
        without_context([&] { open(name); });
}

void qor_openrecentproject(ApplicationObject *, symbol *, qlong argc, atom *argv) {
    qlong id;
    auto open = qor::interface_hooks().recent_project_fromcmd;
    if (open && item_id(argc, argv, &id))
        without_context([&] { open(id); });
}

void qor_recentprojectbyname(ApplicationObject *, symbol *, qlong argc, atom *argv) {
    auto open = qor::interface_hooks().recent_project_fromname;
    if (symbol *name = item_name(argc, argv); open && name)
        without_context([&] { open(name); });
}

// Unlike the recent items, the example is opened with the current event context left in place.
qerr qor_example(ApplicationObject *, symbol *, qlong argc, atom *argv, atom *rv) {
    qlong id;
    auto open = qor::interface_hooks().examples_fromcmd;
    if (open && item_id(argc, argv, &id))
        open(id);
    // The result is 0 whether or not an example was opened, so a sender cannot tell the two apart.
    // It is written on both paths so that rv doesn't keep an earlier value.
    if (rv)
        atom_setlong(rv, 0);
    return QERR_NONE;
}

void qor_examplebyname(ApplicationObject *, symbol *, qlong argc, atom *argv) {
    auto open = qor::interface_hooks().examples_fromname;
    // This slot takes plain text, while the recent_fromname slots take the symbol itself, hence
    // the extra step to the symbol's characters.
    if (symbol *name = item_name(argc, argv); open && name)
        open(name->name);
}

// Menu and command arrive as typed object pointers, not as atoms, so there is nothing to parse;
// the registration as ATOM_CANT has to match this signature.
void qor_listexamples(ApplicationObject *, object *menu, object *command) {
    if (auto list = qor::interface_hooks().examples_enumerate)
        list(menu, command);
}

void qor_newtable(ApplicationObject *, symbol *, qlong, atom *) {
    bug("qor_newtable: no longer supported");
}

void qor_preferences(ApplicationObject *x, symbol *, qlong, atom *) {
    // class_getifloaded only finds a class that is already registered and does not load it, so the
    // command stays silent until the inspector class exists. The application object is passed to
    // the new object as its argument.
    if (class_getifloaded(sym("nobox"), sym("singleinspector")))
        object_new(sym("nobox"), sym("singleinspector"), x);
}


// Shared end of the three tour commands. The hook wants a plain object and a symbol, so the
// record's object header is passed and the file name is interned here.
void showtour(ApplicationObject *x, const char *name) {
    if (auto show = qor::document_hooks().qor_showtour)
        show(&x->ob, gensym(name));
}

void qor_showtour_message(ApplicationObject *x, symbol *, qlong argc, atom *argv) {
    // A message without a symbol shows no tour; there is no default file here as there is for the
    // start-up commands.
    if (argc > 0 && argv && atom_gettype(argv) == ATOM_SYM)
        showtour(x, atom_getsym(argv)->name);
}

void qor_startuptour(ApplicationObject *x, symbol *, qlong, atom *) {
    // Only this command consults the preference. With a value of 0 it does nothing, while
    // forcestartuptour shows the same file regardless.
    if (preferences_getlong("startuptour"))
        showtour(x, "qor_startuptour.qortour");
}

void qor_forcestartuptour(ApplicationObject *x, symbol *, qlong, atom *) {
    showtour(x, "qor_startuptour.qortour");
}

void qor_midisetup(ApplicationObject *, symbol *, qlong, atom *) {
    if (auto show = qor::application_hooks().midi_setup)
        show();
}

void qor_midilist(ApplicationObject *) {
    if (auto list = qor::application_hooks().midi_listinfo)
        list();
}

void qor_about(ApplicationObject *, symbol *, qlong, atom *) {
    if (auto show = qor::application_hooks().about_show)
        show();
}

void qor_magnifier(ApplicationObject *, symbol *, qlong, atom *) {
    if (auto toggle = qor::document_hooks().magnifier_toggle)
        toggle();
}

void qor_editor(ApplicationObject *, symbol *, qlong argc, atom *argv) {
    qlong id;
    // The id is taken from the second atom, just as for the enumerated menus, although the hook
    // belongs to the application and not to the interface table.
    auto open = qor::application_hooks().prefeditors_fromcmd;
    if (open && item_id(argc, argv, &id))
        open(id);
}

void qor_newpatcher(ApplicationObject *, symbol *, qlong, atom *) {
    if (auto open = qor::interface_hooks().newpatcher)
        open();
}

void qor_listextras_packages(ApplicationObject *, object *menu, object *command) {
    if (auto list = qor::interface_hooks().extras_packages_enumerate)
        list(menu, command);
}

qerr qor_extrapackage(ApplicationObject *, symbol *, qlong argc, atom *argv, atom *rv) {
    qlong id;
    auto open = qor::interface_hooks().extras_packages_fromcmd;
    // Package items go to their own hook because their ids are not looked up in the item table
    // that extras_fromcmd uses.
    if (open && item_id(argc, argv, &id))
        open(id);
    if (rv)
        atom_setlong(rv, 0);
    return QERR_NONE;
}

} // namespace

namespace qor {

// These are defined in other sources, the documentation and browser ones in interface_pages.cpp.
// The parameter lists here must stay equal to the definitions, or the program will not link.
void application_addwindowmessages(qorclass *c);
void application_addwindowlisting(qorclass *c);
void application_addwindowhides(qorclass *c);
void application_addclue(qorclass *c);
void application_adddocmessages(qorclass *c);
void application_addbrowsermessages(qorclass *c);
void application_addinterfacelistings(qorclass *c);
void application_addinterfaceupdates(qorclass *c);
void application_addclippingsupdate(qorclass *c);

// The type given with each handler decides how it is called: ATOM_GIMME passes the message name,
// count and atoms, ATOM_GIMMEBACK adds the result atom, and ATOM_CANT passes C arguments as they
// are. as_method accepts all these signatures, so a wrong pairing is not caught when compiling.
void application_addmenumessages(qorclass *c) {
    class_addmethod(c, as_method(qor_startuptour), "startuptour", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_forcestartuptour), "forcestartuptour", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_showtour_message), "showtour", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_newtable), "newtable", ATOM_GIMME, 0);
    for (const char *name : {"runtime_newtext", "newtext"})
        class_addmethod(c, as_method(qor_newtext), name, ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_about), "about", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_open), "open", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_openastext), "openastext", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_open), "jopen", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_openrecent), "openrecent", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_recentbyname), "recentbyname", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_openrecentproject), "openrecentproject", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_recentprojectbyname), "recentprojectbyname", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_midisetup), "midisetup", ATOM_GIMME, 0);
    // The type list is just the closing 0, so the message takes no arguments and the handler
    // receives the object alone.
    class_addmethod(c, as_method(qor_midilist), "midilist", 0);
    application_addclippingsupdate(c);
    class_addmethod(c, as_method(qor_editor), "editor", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor::extras_fromcmd), "extra", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(qor_extrapackage), "extrapackage", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(qor_newpatcher), "newpatcher", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor::extras_fromname), "extrabyname", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_example), "example", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(qor_examplebyname), "examplebyname", ATOM_GIMME, 0);
    application_addwindowhides(c);
    class_addmethod(c, as_method(qor_magnifier), "magnifier", ATOM_GIMME, 0);
    application_addwindowmessages(c);
    application_addinterfacelistings(c);
    application_addwindowlisting(c);
    // The listing messages are ATOM_CANT because their arguments are object pointers, which a
    // message typed by a user cannot supply.
    class_addmethod(c, as_method(qor::extras_enumerate), "listextras", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor_listextras_packages), "listextras_packages", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor_listexamples), "listexamples", ATOM_CANT, 0);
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
