/*
** runtime/application/interface/interface_shortcuts.cpp
** The list of keyboard-shortcut entries start-up files declare through
** "qor"'s "shortcut" message: a key atom and the command text it stands
** for, kept in order of arrival. Nothing in the program acts on them yet;
** they are kept so that a shortcut list can show what was declared.
*/
#include "runtime/application/interface/interface.h"
#include "runtime/application/application_record.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <vector>

namespace {

std::vector<qor::ShortcutEntry> &entries() {
    static auto *list = new std::vector<qor::ShortcutEntry>; // until exit
    return *list;
}

void qor_shortcut(qor::ApplicationObject *x, symbol *s, qlong argc, atom *argv) {
    if (argc < 1 || !argv) {
        object_error(&x->ob, "%s: expects a key and a command", s ? s->name : "shortcut");
        return;
    }
    shortcut_addentry(argv, argc - 1, argv + 1);
}

} // namespace

extern "C" {

void shortcut_addentry(const atom *key, qlong argc, const atom *argv) {
    if (!key || argc < 0 || (argc > 0 && !argv))
        return;
    char *text = nullptr;
    qlong size = 0;
    symbol *command = gensym("");
    if (argc > 0 && atom_gettext(argc, argv, &size, &text, GETTEXT_NO_QUOTES) == QERR_NONE &&
        text) {
        command = gensym(text);
        sysmem_freeptr(text);
    }
    entries().push_back({*key, command});
}

} // extern "C"

namespace qor {

const std::vector<ShortcutEntry> &shortcut_entries() { return entries(); }

void shortcut_clear() { entries().clear(); }

void application_addshortcutmessages(qorclass *c) {
    class_addmethod(c, as_method(qor_shortcut), "shortcut", ATOM_GIMME, 0);
}

} // namespace qor
