/*
** patcher/naming/patcher_find.cpp
** Finding text in a patcher and its nested patchers: class names, box
** texts and scripting names, matched whole or as a part, with or without
** regard to case. Matches of the patcher itself come back as box ids,
** those of nested patchers as their ids with a count.
*/
#include "patcher/naming/patcher_naming.h"

#include "core/classes/class_record.h"

#include "patcher/naming/naming_internal.h"
#include "patcher/patchers/patcher_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Patterns and candidates are compared in buffers of this size.
constexpr size_t kCompareMax = 2047;

std::string prepared(const char *text, bool keepcase) {
    std::string s(text ? text : "");
    if (s.size() > kCompareMax)
        s.resize(kCompareMax);
    if (!keepcase)
        for (char &c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The text as typed: a box's text is one symbol that may hold blanks, and
// quoting it would put marks into the text that are not there.
std::string attr_text(object *x, symbol *name) {
    qlong argc = 0;
    atom *argv = nullptr;
    if (!x || object_attr_getvalueof(x, name, &argc, &argv) != QERR_NONE || !argv)
        return {};
    std::string out;
    char *text = nullptr;
    qlong size = 0;
    if (argc > 0 && atom_gettext(argc, argv, &size, &text, GETTEXT_NO_QUOTES) == QERR_NONE && text)
        out = text;
    sysmem_freeptr(text);
    sysmem_freeptr(argv);
    return out;
}

struct Search {
    object *root;
    std::string pattern;
    qlong flags;
    std::vector<object *> boxes;
    std::vector<std::pair<object *, qlong>> patchers;
};

bool matches(const Search &s, const char *candidate) {
    std::string c = prepared(candidate, s.flags & 0x10000);
    return (s.flags & 0x20000) ? c == s.pattern : c.find(s.pattern) != std::string::npos;
}

bool box_matches(const Search &s, object *box) {
    if (s.flags & 1) {
        object *o = qor::naming_boxobject(box);
        if (o && matches(s, object_classname(o)->name))
            return true;
    }
    if (s.flags & 2) {
        std::string text = qor::naming_boxtext(box);
        if (!text.empty() && matches(s, text.c_str()))
            return true;
    }
    if (s.flags & 4) {
        symbol *name = object_attr_getsym(box, gensym("varname"));
        if (name && name->name[0] && matches(s, name->name))
            return true;
    }
    return false;
}

qlong visit(void *arg, object *box) {
    auto *s = static_cast<Search *>(arg);
    if (!box_matches(*s, box))
        return 0;
    object *owner = static_cast<object *>(object_attr_getobj(box, gensym("patcher")));
    if (!owner || owner == s->root) {
        s->boxes.push_back(box);
        return 0;
    }
    for (auto &entry : s->patchers)
        if (entry.first == owner) {
            entry.second++;
            return 0;
        }
    s->patchers.emplace_back(owner, 1);
    return 0;
}

} // namespace

namespace qor {

// Object and message boxes answer their text themselves; a box that keeps
// it only in its text field is read there.
std::string naming_boxtext(object *box) {
    std::string text = attr_text(box, gensym("text"));
    if (!text.empty())
        return text;
    object *field = static_cast<object *>(object_attr_getobj(box, gensym("textfield")));
    return field ? attr_text(field, gensym("text")) : std::string();
}

} // namespace qor

extern "C" {

qerr jpatcher_find(object *p, const char *pattern, qlong flags, qlong *boxcount, atom **boxes,
                   qlong *patchercount, atom **patchers) {
    if (!p || !pattern || !boxcount || !boxes || !patchercount || !patchers)
        return QERR_GENERIC;
    *boxcount = *patchercount = 0;
    *boxes = *patchers = nullptr;
    Search s{p, prepared(pattern, flags & 0x10000), flags, {}, {}};
    if (s.pattern.empty() || !qor::patcher_record(p))
        return QERR_NONE;
    jpatcher_iterate(p, visit, &s, 7, nullptr);
    if (!s.boxes.empty()) {
        *boxes = static_cast<atom *>(sysmem_newptrclear(qlong(s.boxes.size() * sizeof(atom))));
        if (!*boxes)
            return QERR_OUTOFMEM;
        for (object *box : s.boxes)
            atom_setsym(*boxes + (*boxcount)++, object_attr_getsym(box, gensym("id")));
    }
    if (!s.patchers.empty()) {
        *patchers =
            static_cast<atom *>(sysmem_newptrclear(qlong(2 * s.patchers.size() * sizeof(atom))));
        if (!*patchers)
            return QERR_OUTOFMEM;
        for (auto &[patcher, count] : s.patchers) {
            jpatcher *x = qor::patcher_record(patcher);
            atom *pair = *patchers + 2 * (*patchercount)++;
            atom_setsym(pair, x ? x->p_patcherid : gensym(""));
            atom_setlong(pair + 1, count);
        }
    }
    return QERR_NONE;
}

} // extern "C"
