/*
** boxes/base/jbox_names.cpp
** A box's scripting name, unique in its patcher: a name another box
** holds becomes the first free "name[n]", counting on from a bracketed
** number the name already ends with (osc[1] gives osc[2], not
** osc[1][1]), and the patcher records the renaming so that scripting
** that asked for the old name finds the box.
*/
#include "boxes/base/box_internal.h"
#include "boxes/base/box_record.h"

#include "patcher/naming/patcher_naming.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/scripting/patcher_scripting.h"

#include "qor/symbol.h"

#include <string>

namespace qor {

void box_cut_text(std::string &text, size_t max) {
    if (text.size() <= max)
        return;
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        n--;
    text.resize(n);
}

} // namespace qor

namespace {

using qor::box_cut_text;

constexpr size_t kNameMax = 511;

// The requested name without a trailing "[...]".
std::string stem(symbol *name) {
    std::string text = name->name;
    box_cut_text(text, kNameMax);
    if (!text.empty() && text.back() == ']') {
        const size_t open = text.rfind('[');
        if (open != std::string::npos)
            text.resize(open);
    }
    return text;
}

// The first free "stem[n]" within the name limit; null when the name
// found first is the box's own, which then keeps it.
symbol *free_name(jbox *b, symbol *name) {
    const std::string base = stem(name);
    for (unsigned long long n = 1;; n++) {
        const std::string suffix = "[" + std::to_string(n) + "]";
        std::string head = base;
        box_cut_text(head, kNameMax - suffix.size());
        symbol *candidate = gensym((head + suffix).c_str());
        object *holder = jpatcher_getnamedbox(b->b_patcher, candidate);
        if (!holder)
            return candidate;
        if (holder == &b->b_ob)
            return nullptr;
    }
}

// The name the box gets; null when it keeps the one it has.
symbol *given_name(jbox *b, symbol *name) {
    if (!b->b_patcher || !name->name[0])
        return name;
    object *holder = jpatcher_getnamedbox(b->b_patcher, name);
    if (!holder)
        return name;
    if (holder == &b->b_ob)
        return nullptr;
    symbol *given = free_name(b, name);
    if (given)
        jpatcher_appendnamechange(b->b_patcher, name, given);
    return given;
}

} // namespace

extern "C" {

void jbox_setname(jbox *b, symbol *name) {
    if (!b || !name || name == b->b_varname)
        return;
    symbol *given = given_name(b, name);
    if (!given || given == b->b_varname)
        return;
    if (b->b_patcher && b->b_varname && b->b_varname->name[0])
        jpatcher_boxnotify(b->b_patcher, &b->b_ob, gensym("varname_unset"));
    b->b_varname = given;
    if (b->b_patcher && given->name[0])
        jpatcher_boxnotify(b->b_patcher, &b->b_ob, gensym("varname_set"));
}

} // extern "C"
