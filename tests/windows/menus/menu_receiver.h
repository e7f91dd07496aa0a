// A receiver for menu tests: it logs every message it is sent as
// "selector atom atom ...", answers "updatecommand" from a table by
// command name (commands not in the table answer -1), and is bound to a
// name no other test uses. The command model lives for the process, so
// every name a test makes comes from fresh_symbol().
#pragma once

#include "windows/menus/jmenu.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <map>
#include <string>
#include <vector>

namespace qor::test {

struct MenuReceiver {
    object ob;
    std::vector<std::string> *heard;
    std::map<std::string, qlong> *enable;
};

inline std::string menu_atom_text(const atom &a) {
    switch (atom_gettype(&a)) {
    case ATOM_LONG:
        return std::to_string(atom_getlong(&a));
    case ATOM_SYM:
        return atom_getsym(&a)->name;
    default:
        return "?";
    }
}

inline void *menureceiver_anything(MenuReceiver *x, symbol *s, qlong argc, atom *argv) {
    std::string line = s->name;
    for (qlong i = 0; i < argc; ++i)
        line += " " + menu_atom_text(argv[i]);
    x->heard->push_back(line);
    return nullptr;
}

inline void *menureceiver_updatecommand(MenuReceiver *x, t_jcommand *command) {
    auto found = x->enable->find(command->c_name->name);
    return reinterpret_cast<void *>(found == x->enable->end() ? qlong(-1) : found->second);
}

inline qorclass *menureceiver_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("menu_test_receiver", nullptr, nullptr, sizeof(MenuReceiver), nullptr, 0);
        class_addmethod(k, qor::as_method(menureceiver_anything), "anything", ATOM_GIMME, 0);
        class_addmethod(k, qor::as_method(menureceiver_updatecommand), "updatecommand", ATOM_CANT,
                        0);
        return k;
    }();
    return c;
}

inline symbol *fresh_symbol(const char *stem) {
    static int n = 0;
    return gensym((std::string("menu_test_") + stem + std::to_string(++n)).c_str());
}

// A receiver bound to a fresh name, freed (and unbound) with the holder.
class BoundReceiver {
public:
    BoundReceiver() : name(fresh_symbol("receiver")) {
        x = static_cast<MenuReceiver *>(object_alloc(menureceiver_class()));
        x->heard = &heard;
        x->enable = &enable;
        name->thing = &x->ob;
    }
    ~BoundReceiver() {
        name->thing = nullptr;
        object_free(&x->ob);
    }
    BoundReceiver(const BoundReceiver &) = delete;
    BoundReceiver &operator=(const BoundReceiver &) = delete;

    object *ob() { return &x->ob; }
    // A plain command sent to this receiver (or to "owner").
    t_jcommand *command(const char *label = "Label", symbol *target = nullptr,
                        const char *invlabel = "") {
        return jcommand_new(fresh_symbol("command"), gensym(label), target ? target : name,
                            gensym(""), gensym(""), gensym(invlabel[0] ? "inverse" : ""),
                            gensym(invlabel), gensym(""), 0, gensym(""), nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr);
    }
    static t_jmenu *menu(symbol *enabler = nullptr, qlong flags = 0) {
        return jmenu_new(fresh_symbol("menu"), gensym("Menu"), enabler, nullptr, flags, 0, nullptr);
    }

    symbol *name;
    std::vector<std::string> heard;
    std::map<std::string, qlong> enable;

private:
    MenuReceiver *x = nullptr;
};

} // namespace qor::test
