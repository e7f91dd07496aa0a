/*
** windows/menus/jcommand_attributes.cpp
** Command attributes: a command read from the interface file may carry
** attributes ("name", "number" or "index") that a receiver sets on the
** command to move the check mark among its items: the items matching the
** old value lose it, those matching the new one get it. Messages can
** neither read nor set them; the receiver sets them through the
** attribute interface.
*/
#include "windows/menus/jcommand_attributes.h"
#include "windows/menus/jmenu.h"

#include "core/classes/class_record.h"
#include "windows/menus/jmenu_platform.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

enum class Match { name, number, index };

struct Kind {
    Match match;
    t_jcommand *command; // whose attribute it is
};

// The kind of each command attribute, until its command goes.
std::unordered_map<object *, Kind> &kinds() {
    static auto *table = new std::unordered_map<object *, Kind>; // until exit
    return *table;
}

bool kind_of(object *attr, Match *match) {
    auto found = kinds().find(attr);
    if (found == kinds().end())
        return false;
    *match = found->second.match;
    return true;
}

// A value that selects something: a non-empty symbol for names; for the
// others any number.
bool selects(Match match, qlong argc, const atom *argv) {
    if (argc < 1 || !argv)
        return false;
    if (match == Match::name)
        return atom_gettype(argv) == ATOM_SYM && atom_getsym(argv)->name[0];
    return atom_gettype(argv) == ATOM_LONG || atom_gettype(argv) == ATOM_FLOAT;
}

bool matches(Match match, const t_jmenuitem *item, qlong position, const atom *value) {
    const char *text = item->i_text ? item->i_text->name : "";
    switch (match) {
    case Match::name:
        return atom_getsym(value) == item->i_text;
    case Match::number: {
        char *end = nullptr;
        const long n = std::strtol(text, &end, 10);
        return end != text && n == atom_getlong(value);
    }
    case Match::index:
        return position == atom_getlong(value);
    }
    return false;
}

// Checks or unchecks the command's items in every menu that shows it.
void mark(t_jcommand *command, Match match, const atom *value, qlong checked) {
    if (!command->c_references)
        return;
    for (qlong m = 0, menus = linklist_getsize(command->c_references); m < menus; ++m) {
        auto *menu = static_cast<t_jmenu *>(linklist_getindex(command->c_references, m));
        if (!menu || !menu->m_items)
            continue;
        for (qlong i = 0, n = linklist_getsize(menu->m_items); i < n; ++i) {
            auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
            if (item && item->i_kind == JMENUITEM_COMMAND && item->i_command == command &&
                matches(match, item, i, value))
                qor::jmenuitem_setchecked(item, checked);
        }
    }
}

qerr move_checkmark(void *target, object *attr, qlong argc, atom *argv) {
    auto *command = static_cast<t_jcommand *>(target);
    Match match = Match::name;
    symbol *name = static_cast<symbol *>(object_method(attr, gensym("getname")));
    if (!command || !name || !kind_of(attr, &match))
        return QERR_NONE;
    qlong oldc = 0;
    atom *oldv = nullptr;
    object_attr_getvalueof(command, name, &oldc, &oldv);
    if (selects(match, oldc, oldv))
        mark(command, match, oldv, 0);
    sysmem_freeptr(oldv);
    if (selects(match, argc, argv))
        mark(command, match, argv, 1);
    return QERR_NONE;
}

} // namespace

namespace qor {

void jcommand_addattributes(t_jcommand *command, dictionary *entry) {
    if (!command || !entry)
        return;
    object *found = nullptr;
    if (dictionary_getatomarray(entry, gensym("attributes"), &found) != QERR_NONE || !found)
        return;
    qlong count = 0;
    atom *atoms = nullptr;
    atomarray_getatoms(reinterpret_cast<atomarray *>(found), &count, &atoms);
    for (qlong i = 0; i < count; ++i) {
        dictionary *d = jmenu_dictionary_of(atoms[i]);
        symbol *name = d ? jmenu_platform_getsym(d, "name") : nullptr;
        symbol *type = d ? jmenu_platform_getsym(d, "type") : nullptr;
        if (!name || !name->name[0] ||
            (type != gensym("name") && type != gensym("number") && type != gensym("index")))
            continue;
        object *attr = attribute_new(name, gensym("atom"),
                                     ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET, nullptr, nullptr);
        if (!attr)
            continue;
        attr_addfilterset_proc(attr, as_method(move_checkmark));
        if (object_addattr(command, attr) != QERR_NONE) {
            object_free(attr);
            continue;
        }
        const Match match = type == gensym("number") ? Match::number
                            : type == gensym("index") ? Match::index
                                                      : Match::name;
        kinds()[attr] = Kind{match, command};
    }
}

void jcommand_forgetattributes(t_jcommand *command) {
    std::erase_if(kinds(), [command](const auto &entry) { return entry.second.command == command; });
}

} // namespace qor
