/*
** objects/chooser/chooser_items.cpp
** The chooser's item list: items as the text of the atoms that gave them,
** read back as atoms; appending, inserting, deleting, sorting, the
** "items" attribute, and the one deferred update of the views after each
** change.
*/
#include "objects/chooser/chooser.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/defer.h"
#include "qor/inout.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace qor::chooser {
namespace {

// Keeps the chooser's items as string objects in one linked list guarded by x->mutex, and turns
// messages and the items attribute into changes of that list. A function whose name ends in
// _locked expects its caller to hold the mutex; the others that touch the list take it through
// Lock, which releases it on every way out of the scope. The mutex is not recursive, so code
// holding it must not call item_count, item_text, append_item or clear_items. Message handlers
// that change the list let go of the mutex first and then call update_views, which defers the
// rebuilding of the view's rows.
struct Lock {
    explicit Lock(Chooser *x) : x_(x) { systhread_mutex_lock(x_->mutex); }
    ~Lock() { systhread_mutex_unlock(x_->mutex); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    Chooser *x_;
};

// The caller holds the mutex. When no string object can be made, the item is left out and the list
// stays as it was.
void append_locked(Chooser *x, const std::string &text) {
    if (stringobj *s = string_new(text.c_str()))
        linklist_append(x->items, s);
}

// Runs deferred, so it looks at x->dv and the item count afresh instead of relying on what held
// when it was queued. The mutex is free again before the view is called, since a view asking for
// cell text takes it too.
void doupdateviews(Chooser *x, symbol *, short, atom *) {
    if (!x->dv)
        return;
    jdataview_clear(x->dv);
    const qlong n = item_count(x);
    if (n > 0) {
        std::vector<t_rowref> rows(static_cast<size_t>(n));
        // Row references are the index plus one, because index 0 would otherwise be a null
        // reference: three items give rows 1, 2 and 3.
        for (qlong i = 0; i < n; ++i)
            rows[size_t(i)] = reinterpret_cast<t_rowref>(intptr_t(i + 1));
        jdataview_addrows(x->dv, n, rows.data());
    }
    jdataview_redrawcolumn(x->dv, list_column());
}

void chooser_clear(Chooser *x) {
    clear_items(x);
    update_views(x);
}

void chooser_append(Chooser *x, symbol *, qlong argc, atom *argv) {
    append_item(x, text_of(argc, argv).c_str());
    update_views(x);
}

void chooser_insert(Chooser *x, symbol *, qlong argc, atom *argv) {
    if (argc < 2 || !argv)
        return;
    const qlong at = atom_getlong(argv);
    const std::string text = text_of(argc - 1, argv + 1);
    {
        Lock held(x);
        stringobj *s = string_new(text.c_str());
        // Leaving here skips update_views, as nothing has changed; the destructor of held releases
        // the mutex.
        if (!s)
            return;
        // An index that names no present item, negative or past the end, appends: with three
        // items, 1 goes in by index, while 3 and -1 both go to the end.
        if (at >= 0 && at < linklist_getsize(x->items))
            linklist_insertindex(x->items, s, at);
        else
            linklist_append(x->items, s);
    }
    update_views(x);
}

// Every index names an item of the list as it was before the message.
void chooser_delete(Chooser *x, symbol *, qlong argc, atom *argv) {
    {
        Lock held(x);
        // The indices are turned into item pointers before anything is removed, since each removal
        // shifts those behind it. With a, b, c, "delete 0 1" collects a and b; deleting by index
        // one at a time would take a and then c.
        std::vector<void *> doomed;
        for (qlong i = 0; i < argc; ++i) {
            const qlong n = atom_getlong(argv + i);
            void *item = n >= 0 && n < linklist_getsize(x->items) ? linklist_getindex(x->items, n)
                                                                    : nullptr;
            // An index given twice is collected once, so no pointer is handed to the list again
            // after its item has been deleted.
            if (item && std::find(doomed.begin(), doomed.end(), item) == doomed.end())
                doomed.push_back(item);
        }
        for (void *item : doomed)
            linklist_deleteobject(x->items, item);
    }
    update_views(x);
}

// Strict "comes before" without regard to case, as std::stable_sort requires: equal texts return
// false both ways round. A text that is the start of another sorts first, since its ending zero is
// below any character: "ab" precedes "ABC". The casts keep bytes above 127 in the range
// std::tolower accepts.
bool less_nocase(const char *a, const char *b) {
    for (;; ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb || !ca)
            return ca < cb;
    }
}

// The direction travels with the comparison: two choosers sorting at once
// on two threads each keep their own order.
void chooser_sort(Chooser *x, qlong direction) {
    {
        Lock held(x);
        const qlong n = linklist_getsize(x->items);
        std::vector<stringobj *> all;
        for (qlong i = 0; i < n; ++i)
            all.push_back(static_cast<stringobj *>(linklist_getindex(x->items, i)));
        // Zero counts as descending, like any negative value.
        const bool ascending = direction > 0;
        std::stable_sort(all.begin(), all.end(), [ascending](stringobj *a, stringobj *b) {
            // Descending swaps the arguments instead of negating the result, so texts differing
            // only in case still compare as equal and keep their earlier order in both directions.
            return ascending ? less_nocase(string_getptr(a), string_getptr(b))
                             : less_nocase(string_getptr(b), string_getptr(a));
        });
        // The string objects must outlive their removal, because the same pointers are appended
        // again below; hence chuck and not delete. Going from the last index down keeps the
        // remaining indices valid.
        for (qlong i = n - 1; i >= 0; --i)
            linklist_chuckindex(x->items, i);
        for (stringobj *s : all)
            linklist_append(x->items, s);
    }
    update_views(x);
}

void chooser_count(Chooser *x) {
    atom a;
    atom_setlong(&a, item_count(x));
    outlet_anything(static_cast<outlet *>(x->outlets[kDump]), gensym("count"), 1, &a);
}

// Any other message selects the first item whose text is exactly the
// message's.
void chooser_anything(Chooser *x, symbol *s, qlong argc, atom *argv) {
    // The selector and its arguments are joined back into one text: the message "big drum 2"
    // arrives as selector big with atoms drum and 2, and is compared as "big drum 2", case
    // included.
    std::string wanted = s ? s->name : "";
    if (argc > 0)
        wanted += " " + text_of(argc, argv);
    qlong found = -1;
    {
        Lock held(x);
        const qlong n = linklist_getsize(x->items);
        for (qlong i = 0; i < n && found < 0; ++i)
            if (wanted == string_getptr(static_cast<stringobj *>(linklist_getindex(x->items, i))))
                found = i;
    }
    // The search's lock has ended by now, as doset takes the mutex itself. A text that matches no
    // item does nothing.
    if (found >= 0 && doset(x, found))
        out(x, found, false);
}

} // namespace

// Joins the atoms into one text. No atoms, or a failed conversion, give an empty string, so
// callers cannot tell these from an item that is really empty.
std::string text_of(qlong argc, const atom *argv) {
    if (argc <= 0 || !argv)
        return {};
    qlong size = 0;
    char *text = nullptr;
    if (atom_gettext(argc, argv, &size, &text, GETTEXT_NO_QUOTES) != QERR_NONE || !text)
        return {};
    std::string s = text;
    // Starting from a null pointer lets atom_gettext allocate the text, which is then ours to free
    // once copied.
    sysmem_freeptr(text);
    return s;
}

qlong item_count(Chooser *x) {
    Lock held(x);
    return linklist_getsize(x->items);
}

// For callers already holding the mutex. The text is copied out, so it stays valid after the mutex
// is released and the item is deleted. When the result is false, text is left untouched.
bool item_text_locked(Chooser *x, qlong index, std::string &text) {
    if (index < 0 || index >= linklist_getsize(x->items))
        return false;
    auto *s = static_cast<stringobj *>(linklist_getindex(x->items, index));
    if (!s)
        return false;
    text = string_getptr(s);
    return true;
}

bool item_text(Chooser *x, qlong index, std::string &text) {
    Lock held(x);
    return item_text_locked(x, index, text);
}

// Changes the list without refreshing the view, so a caller adding many items can call
// update_views once at the end.
void append_item(Chooser *x, const char *text) {
    Lock held(x);
    append_locked(x, text ? text : "");
}

void clear_items(Chooser *x) {
    Lock held(x);
    linklist_clear(x->items);
}

void update_views(Chooser *x) { defer_low(x, reinterpret_cast<deferfn>(doupdateviews), nullptr, 0, nullptr); }

qerr items_get(Chooser *x, void *, qlong *argc, atom **argv) {
    std::vector<atom> all;
    {
        Lock held(x);
        const qlong n = linklist_getsize(x->items);
        for (qlong i = 0; i < n; ++i) {
            auto *s = static_cast<stringobj *>(linklist_getindex(x->items, i));
            qlong count = 0;
            atom *atoms = nullptr;
            if (atom_setparse(&count, &atoms, string_getptr(s)) != QERR_NONE)
                continue;
            if (i > 0) {
                atom comma;
                atom_setsym(&comma, gensym(","));
                // atom_setsym marks the atom as an ordinary symbol, so the type is set after it;
                // items_set finds the separators by this type and not by the text.
                comma.a_type = ATOM_COMMA;
                all.push_back(comma);
            }
            all.insert(all.end(), atoms, atoms + count);
            sysmem_freeptr(atoms);
        }
    }
    const bool none = std::none_of(all.begin(), all.end(),
                                   [](const atom &a) { return a.a_type != ATOM_COMMA; });
    // An empty list, or one yielding nothing but commas, is written as the single symbol <empty>,
    // which items_set reads back as no items.
    if (none) {
        all.clear();
        atom e;
        atom_setsym(&e, gensym("<empty>"));
        all.push_back(e);
    }
    char allocated = 0;
    if (atom_alloc_array(qlong(all.size()), argc, argv, &allocated) != QERR_NONE)
        return QERR_OUTOFMEM;
    std::copy(all.begin(), all.end(), *argv);
    return QERR_NONE;
}

// Split at comma atoms: a leading or a doubled comma gives an empty item,
// a trailing one nothing.
qerr items_set(Chooser *x, void *, qlong argc, atom *argv) {
    {
        Lock held(x);
        linklist_clear(x->items);
        const bool empty = argc == 1 && atom_gettype(argv) == ATOM_SYM &&
                           atom_getsym(argv) == gensym("<empty>");
        if (!empty && argc > 0 && argv) {
            qlong start = 0;
            // The loop runs one step past the last atom to close the final item, which has no
            // comma after it. For "a , , b" (argc 4), i = 1 appends a, i = 2 appends an empty text
            // as start is already 2, and i = 4 appends b. For "a ,", i = 2 equals start and
            // appends nothing.
            for (qlong i = 0; i <= argc; ++i) {
                if (i < argc && atom_gettype(argv + i) != ATOM_COMMA)
                    continue;
                if (i < argc || i > start)
                    append_locked(x, text_of(i - start, argv + start));
                start = i + 1;
            }
        }
    }
    update_views(x);
    return QERR_NONE;
}

// The argument types must agree with each function's parameters: ATOM_GIMME passes a symbol, a
// count and the atoms, ATOM_LONG one integer, and the zero ends the list.
void add_item_methods(qorclass *c) {
    class_addmethod(c, as_method(chooser_clear), "clear", 0);
    class_addmethod(c, as_method(chooser_append), "append", ATOM_GIMME, 0);
    class_addmethod(c, as_method(chooser_insert), "insert", ATOM_GIMME, 0);
    class_addmethod(c, as_method(chooser_delete), "delete", ATOM_GIMME, 0);
    class_addmethod(c, as_method(chooser_sort), "sort", ATOM_LONG, 0);
    class_addmethod(c, as_method(chooser_count), "count", 0);
    class_addmethod(c, as_method(chooser_anything), "anything", ATOM_GIMME, 0);
}

} // namespace qor::chooser
