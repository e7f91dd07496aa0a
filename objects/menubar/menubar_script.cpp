/*
** objects/menubar/menubar_script.cpp
** The script that defines a custom menu bar: "about" starts it, "file",
** "edit", "menutitle" and "item" define items and menus, "end" closes it;
** "append" and "appendpermanent" add items at any time. The saved form
** writes the same script back, as the legacy text form of the object:
**
**   #N menubar <menus> <options>;   (left out for the script dialog)
**   #X about <text>;
**   #X open <k>; #X newitem <k>; #X saveas <k>;   (each only when set)
**   #X closeitem;                   (when Close stays enabled)
**   #X file <k> <text>; ...  #X edit <k> <text>; ...
**   #X menutitle <m> <title>; #X item <m> <k> <text>; ...   (menus 5 and up)
**   #X end;
*/
#include "objects/menubar/menubar_record.h"

#include "windows/menus/jmenu.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <string>

namespace qor::menubar {

namespace {

// Reads the messages of a menu bar script into the MenuBar record and writes the record back as
// such messages. script_about turns the reading state on, which the file, edit, menutitle and item
// handlers require, and script_end turns it off. An own menu must get its title before it accepts
// items, and save_script writes its lines in that order. The append handlers don't need the
// reading state; they pass the new item to show_appended, so that a bar already shown gets it.
symbol *script_binding() { return gensym("#X"); }

// True means refused and already reported, so a handler can test and return in one step.
bool refuse_unless_reading(MenuBar *x, symbol *s) {
    if (x->reading)
        return false;
    object_error(&x->ob, "%s: not reading a script", s->name);
    return true;
}

bool bad_arguments(MenuBar *x, symbol *s) {
    object_error(&x->ob, "%s: bad or missing arguments", s->name);
    return true;
}

bool is_number(const atom &a) { return atom_gettype(&a) == ATOM_LONG || atom_gettype(&a) == ATOM_FLOAT; }

// Without arguments the reading state stays as it was. A text that can't be read leaves the
// earlier label in place, but reading starts all the same.
void script_about(MenuBar *x, symbol *s, qlong argc, atom *argv) {
    if (argc < 1) {
        bad_arguments(x, s);
        return;
    }
    char *text = nullptr;
    qlong size = 0;
    if (atom_gettext(argc, argv, &size, &text, 0) == QERR_NONE && text)
        x->about = gensym(text);
    if (text)
        sysmem_freeptr(text);
    x->reading = 1;
}

// Shared by "file" and "edit": "file 3 Open/O" stores the number 3 and takes the atoms from argv +
// 1 on as the text. The false at the end makes the item permanent.
void fixed_item(MenuBar *x, symbol *s, qlong menu, qlong argc, atom *argv) {
    if (refuse_unless_reading(x, s))
        return;
    if (argc < 2 || !is_number(argv[0])) {
        bad_arguments(x, s);
        return;
    }
    item_new(x, menu, atom_getlong(argv), argc - 1, argv + 1, false);
}

void script_file(MenuBar *x, symbol *s, qlong argc, atom *argv) {
    fixed_item(x, s, kFileMenu, argc, argv);
}

void script_edit(MenuBar *x, symbol *s, qlong argc, atom *argv) {
    fixed_item(x, s, kEditMenu, argc, argv);
}

void script_menutitle(MenuBar *x, symbol *s, qlong argc, atom *argv) {
    if (refuse_unless_reading(x, s))
        return;
    if (argc < 2 || !is_number(argv[0])) {
        bad_arguments(x, s);
        return;
    }
    const qlong m = atom_getlong(argv);
    if (m < kFirstOwnMenu) {
        object_error(&x->ob, "menutitle: index must be >= 5 (was %ld)", static_cast<long>(m));
        return;
    }
    // The record keeps the count at 64 or less, so past this test m - 1 is a valid entry of the
    // menus array: menu 5 is entry 4.
    if (m > x->count) {
        object_error(&x->ob, "menutitle: index must be <= %ld (was %ld)",
                     static_cast<long>(x->count), static_cast<long>(m));
        return;
    }
    char *text = nullptr;
    qlong size = 0;
    MenuRecord &record = x->menus[m - 1];
    if (atom_gettext(argc - 1, argv + 1, &size, &text, 0) == QERR_NONE && text)
        record.title = gensym(text);
    if (text)
        sysmem_freeptr(text);
    // Set even when no title text came out: own_menu goes by this flag, not by the title, when it
    // lets items in.
    record.inuse = 1;
    // A title given again renames the menu it made.
    if (record.menu)
        object_free(&record.menu->m_ob);
    record.menu = jmenu_new(record.name, record.title, nullptr, nullptr, 0, 0, nullptr);
}

// The checks "item", "append" and "appendpermanent" share; the menu
// number, or 0 when refused.
qlong own_menu(MenuBar *x, symbol *s, qlong argc, atom *argv, const char *range,
               const char *untitled) {
    // At least one atom of text must follow the two numbers. Both message strings are formats that
    // take the menu number as one long. Returning 0 for a refusal is unambiguous, since an
    // accepted menu is 5 or higher.
    if (argc < 3 || !is_number(argv[0]) || !is_number(argv[1])) {
        bad_arguments(x, s);
        return 0;
    }
    const qlong m = atom_getlong(argv);
    if (m < kFirstOwnMenu || m > x->count) {
        object_error(&x->ob, range, static_cast<long>(m));
        return 0;
    }
    if (!x->menus[m - 1].inuse) {
        object_error(&x->ob, untitled, static_cast<long>(m));
        return 0;
    }
    return m;
}

void script_item(MenuBar *x, symbol *s, qlong argc, atom *argv) {
    if (refuse_unless_reading(x, s))
        return;
    if (qlong m = own_menu(x, s, argc, argv, "item: %ld illegal as item number",
                           "item: menu %ld not initialized with menutitle message"))
        item_new(x, m, atom_getlong(argv + 1), argc - 2, argv + 2, false);
}

void script_end(MenuBar *x) {
    x->reading = 0;
    x->read = 1;
    // Lets go of #X only while it still points here, so a binding made to another object in the
    // meantime survives.
    if (script_binding()->thing == &x->ob)
        script_binding()->thing = nullptr;
}

// A temporary item starts out pending. If the bar is shown, show_appended clears that and adds it
// now, so the next build frees it; if not, it waits for the next build and shows there.
void append(MenuBar *x, symbol *s, qlong argc, atom *argv, bool temporary) {
    if (qlong m = own_menu(x, s, argc, argv, "append: %ld illegal as item number",
                           "append: menu %ld not initialized"))
        if (MbItem *item = item_new(x, m, atom_getlong(argv + 1), argc - 2, argv + 2, temporary))
            show_appended(x, item);
}

void menubar_append(MenuBar *x, symbol *s, qlong argc, atom *argv) { append(x, s, argc, argv, true); }

void menubar_appendpermanent(MenuBar *x, symbol *s, qlong argc, atom *argv) {
    append(x, s, argc, argv, false);
}

// The text is parsed into atoms instead of being stored as one symbol: "Save As/S" gives Save and
// As/S, which the handlers read back as one text through atom_gettext. Empty text leaves just the
// head.
void line(binbuf *b, std::initializer_list<atom> head, const std::string &text = "") {
    std::vector<atom> atoms(head);
    atom *parsed = nullptr;
    qlong count = 0;
    if (!text.empty() && atom_setparse(&count, &parsed, text.c_str()) == QERR_NONE && parsed)
        atoms.insert(atoms.end(), parsed, parsed + count);
    if (parsed)
        sysmem_freeptr(parsed);
    binbuf_insert(b, nullptr, static_cast<qlong>(atoms.size()), atoms.data());
}

atom a_sym(const char *s) {
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

atom a_long(qlong n) {
    atom a;
    atom_setlong(&a, n);
    return a;
}

} // namespace

void script_addmethods(qorclass *c) {
    class_addmethod(c, as_method(script_about), "about", ATOM_GIMME, 0);
    // A second name for "about"; save_script writes only the first.
    class_addmethod(c, as_method(script_about), "apple", ATOM_GIMME, 0);
    class_addmethod(c, as_method(script_file), "file", ATOM_GIMME, 0);
    class_addmethod(c, as_method(script_edit), "edit", ATOM_GIMME, 0);
    class_addmethod(c, as_method(script_menutitle), "menutitle", ATOM_GIMME, 0);
    class_addmethod(c, as_method(script_item), "item", ATOM_GIMME, 0);
    class_addmethod(c, as_method(script_end), "end", 0);
    class_addmethod(c, as_method(menubar_append), "append", ATOM_GIMME, 0);
    class_addmethod(c, as_method(menubar_appendpermanent), "appendpermanent", ATOM_GIMME, 0);
}

void save_script(MenuBar *x, binbuf *b, bool creation) {
    if (creation)
        line(b, {a_sym("#N"), a_sym("menubar"), a_long(x->count), a_long(x->options)});
    // Must come before the file, edit, menutitle and item lines, because its handler turns reading
    // on and theirs refuse without it.
    line(b, {a_sym("#X"), a_sym("about")}, x->about->name);
    if (x->open)
        line(b, {a_sym("#X"), a_sym("open"), a_long(x->open)});
    if (x->newitem)
        line(b, {a_sym("#X"), a_sym("newitem"), a_long(x->newitem)});
    if (x->saveas)
        line(b, {a_sym("#X"), a_sym("saveas"), a_long(x->saveas)});
    if (x->close)
        line(b, {a_sym("#X"), a_sym("closeitem")});
    const char *fixed[] = {"file", "edit"};
    // Subtracting kFileMenu picks the word: menu 2 gives "file", 3 gives "edit". No test for
    // temporary items is needed, as own_menu keeps appended items out of menus below 5.
    for (qlong menu : {kFileMenu, kEditMenu})
        for (const MbItem *item : *x->menus[menu - 1].items)
            line(b, {a_sym("#X"), a_sym(fixed[menu - kFileMenu]), a_long(item->number)},
                 item_scripttext(item));
    for (qlong m = kFirstOwnMenu; m <= x->count; ++m) {
        const MenuRecord &record = x->menus[m - 1];
        // Untitled menus are skipped and the others keep their numbers: with 5 and 7 in use, the
        // lines say 5 and 7.
        if (!record.inuse)
            continue;
        line(b, {a_sym("#X"), a_sym("menutitle"), a_long(m)},
             record.title ? record.title->name : "");
        for (const MbItem *item : *record.items)
            if (!item->temporary)
                line(b, {a_sym("#X"), a_sym("item"), a_long(m), a_long(item->number)},
                     item_scripttext(item));
    }
    line(b, {a_sym("#X"), a_sym("end")});
}

} // namespace qor::menubar
