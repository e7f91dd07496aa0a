/*
** patcher/naming/patcher_listfiles.cpp
** The file list of a patcher: the abstractions and object files it uses,
** nested ones included, one line each in a text window, patchers first.
*/
#include "patcher/naming/patcher_naming.h"

#include "core/classes/class_record.h"

#include "files/translation/translation.h"
#include "patcher/patchers/patcher_internal.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// object_getmethod answers method_false, not null, for a message the
// object does not take.
bool answers(void *x, symbol *s) {
    method m = x ? object_getmethod(x, s) : nullptr;
    return m && m != method_false;
}

// x is a borrowed pointer. The patcher flag decides how it is read: as a patcher record, or as an
// object whose class stands for the file.
struct Entry {
    object *x;
    bool patcher;
};

bool filled(symbol *s) { return s && s->name[0]; }

// Falls back to the given text when there is no symbol for it.
std::string tr(const char *text) {
    symbol *s = gensym_tr(text);
    return s ? s->name : text;
}

// A fixed format with one "%s", filled without a format string taken
// from translated text.
std::string fill(const std::string &format, const std::string &value) {
    // Only the first "%s" is replaced: "File List (%s)" with "foo" gives "File List (foo)". A
    // format without the mark comes back unchanged, without the value.
    size_t at = format.find("%s");
    return at == std::string::npos ? format
                                   : format.substr(0, at) + value + format.substr(at + 2);
}

// Serves both as the key that finds duplicates and as the sort key. Symbols are unique per text,
// so callers may compare the answers by pointer.
symbol *name_of(const Entry &e) {
    if (e.patcher) {
        jpatcher *x = qor::patcher_record(e.x);
        return x && x->name ? x->name : gensym("");
    }
    return object_classname(e.x);
}

// One entry per patcher name: the first patcher met stays in the list.
void add_patcher(std::vector<Entry> &list, object *p) {
    symbol *name = name_of({p, true});
    for (const Entry &e : list)
        if (e.patcher && name_of(e) == name)
            return;
    list.push_back({p, true});
}

// Called by jpatcher_iterate for the object in a box, or for the box itself when it has none. It
// answers 0 on every path, so the walk is not cut short. A patcher with vol 0 is not listed, but
// the walk still goes into it.
qlong gather(void *arg, object *o) {
    auto &list = *static_cast<std::vector<Entry> *>(arg);
    if (jpatcher *x = qor::patcher_record(o)) {
        if (x->vol)
            add_patcher(list, o);
        return 0;
    }
    qorclass *c = object_class(o);
    if (!c || !class_getpath(c))
        return 0;
    for (const Entry &e : list)
        if (!e.patcher && object_classname(e.x) == object_classname(o))
            return 0;
    list.push_back({o, false});
    // These patchers are not handed to gather themselves, so the ones that come from files are
    // added here. object_subpatcher moves index on, and null ends the loop.
    qlong index = 0;
    while (auto *sub = static_cast<object *>(object_subpatcher(o, &index, nullptr)))
        if (jpatcher *s = qor::patcher_record(sub); s && s->vol)
            add_patcher(list, sub);
    return 0;
}

// A patcher entry is made only after its record was found, so x is used here without a null test.
std::string display_name(const Entry &e) {
    if (!e.patcher)
        return std::string(object_classname(e.x)->name) + ".wqo";
    jpatcher *x = qor::patcher_record(e.x);
    if (filled(x->filename))
        return x->filename->name;
    if (filled(x->title))
        return x->title->name;
    return filled(x->p_importedfilename) ? x->p_importedfilename->name : "";
}

// A path that cannot be turned into text gives an empty folder, and the line then ends after its
// padding.
std::string folder(int16_t path) {
    char text[2049];
    text[0] = 0;
    if (path_topathname(path, "", text) != QERR_NONE)
        return {};
    return text;
}

// The untranslated labels are all 15 characters wide, which the column width in jpatcher_listfiles
// counts on. dsp64 is asked first, so an object that answers both messages is listed under it.
std::string kind(const Entry &e) {
    if (e.patcher)
        return tr("Abstraction    ");
    if (answers(e.x, gensym("dsp64")))
        return tr("Zdp64 Object   ");
    if (answers(e.x, gensym("dsp")))
        return tr("Zdp32 Object   ");
    return tr("Qor Object     ");
}

void insert(object *window, const std::string &text) {
    object_method(window, gensym("inserttext"), text.c_str(), gensym("utf-8"));
}

} // namespace

extern "C" {

object *jpatcher_listfiles(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return nullptr;
    auto *window = static_cast<object *>(object_new(gensym("nobox"), gensym("vov")));
    if (!window)
        return nullptr;
    std::string name = x->name ? x->name->name : "";
    object_attr_setsym(window, gensym("title"),
                       gensym(fill(tr("File List (%s)"), name).c_str()));
    insert(window, fill(tr("Externals and subpatcher files for %s:\n"), name));
    std::vector<Entry> list;
    // Flag 1 walks into nested patchers. Without 0x10, p itself is not handed to gather and so is
    // not listed by this call.
    jpatcher_iterate(p, gather, &list, 1, nullptr);
    // Orders by name_of, not by the name shown, and strcmp compares bytes, so capitals come before
    // small letters.
    std::stable_sort(list.begin(), list.end(), [](const Entry &a, const Entry &b) {
        if (a.patcher != b.patcher)
            return a.patcher;
        return std::strcmp(name_of(a)->name, name_of(b)->name) < 0;
    });
    size_t width = 0;
    for (const Entry &e : list)
        width = std::max(width, display_name(e).size());
    // 15 for the label and 4 blanks before the folder. With a longest name of 10 the column is 29
    // wide, and that line of 25 gets 4 blanks.
    width += 19;
    for (const Entry &e : list) {
        std::string shown = display_name(e);
        std::string line = kind(e) + shown;
        // A translated label may be longer than 15; without this test the unsigned subtraction
        // would wrap.
        if (line.size() < width)
            line.append(width - line.size(), ' ');
        int16_t path = e.patcher ? static_cast<int16_t>(qor::patcher_record(e.x)->vol)
                                 : class_getpath(object_class(e.x));
        line += folder(path) + "\n";
        insert(window, line);
    }
    // Comes after the last insert, so that the finished listing counts as unchanged.
    object_attr_setchar(window, gensym("dirty"), 0);
    return window;
}

} // extern "C"
