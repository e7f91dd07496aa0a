/*
** parameters/windows/param_hub_windata_state.cpp
** The Parameters window's table state, as "parameter_window.json" keeps
** it under "state":
**
**   {"columns": [{"name": <symbol>, "width": <long>}, ...],
**    "sortcolumn": <symbol>, "sortdirection": <long>}
**
** "columns" lists the visible columns in view order; the sort keys are
** present only while the table is sorted by a column. The file is the
** user's to edit: every entry is checked before it is used, and one that
** names no column, or has the wrong type, is skipped.
*/
#include "parameters/windows/param_hub_window.h"

#include "dataview/table/jdataview_internal.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/jdataview.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qor::paramwin {
namespace {

// Upper limit in apply_columns for a column whose own maximum width is zero or less.
constexpr qlong kWidestColumn = 9999;

symbol *sym(const char *text) { return gensym(text); }

// Asks the dataview's first component, which knows the width on screen, and falls back to the
// column's stored width when the dataview has no component.
qlong shown_width(t_jdataview *dv, t_jcolumn *c) {
    if (DataViewTarget *first = jdataview_firstcomponent(dv))
        return first->shownWidth(c);
    return jcolumn_getwidth(c);
}

// The visible columns in the order the user sees them.
std::vector<t_jcolumn *> visible_in_order(t_jdataview *dv) {
    std::vector<t_jcolumn *> out;
    for (t_jcolumn *c : jdataview_columns(dv))
        if (jcolumn_getvisible(c))
            out.push_back(c);
    // The header's order is used only when it yields as many columns as are flagged visible. With
    // three visible columns and two found through the header, the dataview's own order is
    // returned, so no column drops out of the saved state.
    if (DataViewTarget *first = jdataview_firstcomponent(dv)) {
        std::vector<t_jcolumn *> shown;
        for (qlong i = 0; i < first->headerColumnCount(); i++)
            if (t_jcolumn *c = jdataview_id2column(dv, first->headerColumnId(i)))
                if (jcolumn_getvisible(c))
                    shown.push_back(c);
        if (shown.size() == out.size())
            return shown;
    }
    return out;
}

// A positive id means the dataview is sorted now; otherwise the pending sort column is used, which
// may be null. Callers must expect null.
t_jcolumn *sorted_by(t_jdataview *dv) {
    if (qlong id = jdataview_getsortcolumn(dv); id > 0)
        return jdataview_id2column(dv, id);
    return dv->pendingsortcolumn;
}

// Accepts an entry holding exactly one long or float. A non-finite value is still written to out
// before false is returned, so out counts only when the result is true.
bool number_in(dictionary *d, symbol *key, double *out) {
    qlong n = 0;
    atom *av = nullptr;
    if (!d || dictionary_entryisdictionary(d, key) || dictionary_getatoms(d, key, &n, &av) != QERR_NONE ||
        n != 1 || !av || (atom_gettype(av) != ATOM_LONG && atom_gettype(av) != ATOM_FLOAT))
        return false;
    *out = atom_getfloat(av);
    return std::isfinite(*out);
}

bool symbol_in(dictionary *d, symbol *key, symbol **out) {
    qlong n = 0;
    atom *av = nullptr;
    if (!d || dictionary_entryisdictionary(d, key) || dictionary_getatoms(d, key, &n, &av) != QERR_NONE ||
        n != 1 || !av || atom_gettype(av) != ATOM_SYM || !atom_getsym(av))
        return false;
    *out = atom_getsym(av);
    return true;
}

// The class name is checked before the cast. Comparing pointers is enough because gensym gives one
// symbol for one text.
dictionary *as_dictionary(const atom *a) {
    if (atom_gettype(a) != ATOM_OBJ || !atom_getobj(a))
        return nullptr;
    auto *o = static_cast<object *>(atom_getobj(a));
    return object_classname(o) == sym("dictionary") ? reinterpret_cast<dictionary *>(o) : nullptr;
}

// Hides the columns first, then shows them again one by one in file order. The visible flag thus
// also marks a column as placed, and a column that no valid entry names stays hidden.
void apply_columns(t_jdataview *dv, qlong n, atom *entries) {
    for (t_jcolumn *c : jdataview_columns(dv))
        jcolumn_setvisible(c, 0);
    qlong position = 0;
    for (qlong i = 0; i < n; i++) {
        dictionary *one = as_dictionary(entries + i);
        symbol *name = nullptr;
        double width = 0;
        // A skipped entry does not advance position: with a bad entry followed by "a" and "b", "a"
        // lands at 0 and "b" at 1.
        if (!one || !symbol_in(one, sym("name"), &name) || !number_in(one, sym("width"), &width))
            continue;
        t_jcolumn *c = jdataview_getnamedcolumn(dv, name);
        // A column already visible here was placed by an earlier entry, so for a repeated name the
        // first entry wins.
        if (!c || jcolumn_getvisible(c))
            continue;
        const qlong low = std::max<qlong>(jcolumn_getminwidth(c), 1);
        // The upper limit is never below the lower one, as std::clamp requires. A minimum of 50
        // with a maximum of 20 gives 50 for both.
        const qlong high = std::max(jcolumn_getmaxwidth(c) > 0 ? jcolumn_getmaxwidth(c) : kWidestColumn, low);
        // The inner clamp comes before the cast, because converting a double outside the integer's
        // range is undefined. A width of 1e300 becomes 1e9, then the column's upper limit; 80.7
        // becomes 80.
        jcolumn_setwidth(c, std::clamp(qlong(std::clamp(width, -1e9, 1e9)), low, high));
        jcolumn_setvisible(c, 1);
        // Worked out afresh on each pass, since showing or moving a column changes the order. With
        // columns A, B, C and a file listing C then A, C is already first; A then shows up before
        // C, at 0 instead of 1, and moves to C's index, 2.
        const std::vector<t_jcolumn *> shown = visible_in_order(dv);
        const auto at = std::find(shown.begin(), shown.end(), c);
        if (at != shown.end() && at - shown.begin() != position) {
            // Its index among all columns: the one the visible column at
            // that position has.
            const qlong target = position < qlong(shown.size())
                                     ? jdataview_colname2index(dv, jcolumn_getname(shown[size_t(position)]))
                                     : jdataview_getnumcolumns(dv) - 1;
            jdataview_movecolumn(dv, c, target);
        }
        position++;
    }
}

} // namespace

// Returns a new dictionary that the caller owns, or null when there is no table or no memory for
// it.
dictionary *windata_getstate(t_param_hub_windata *x) {
    if (!x || !x->dv)
        return nullptr;
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    std::vector<atom> columns;
    for (t_jcolumn *c : visible_in_order(x->dv)) {
        dictionary *one = dictionary_new();
        if (!one)
            continue;
        dictionary_appendsym(one, sym("name"), jcolumn_getname(c));
        dictionary_appendlong(one, sym("width"), shown_width(x->dv, c));
        atom a;
        atom_setobj(&a, one);
        columns.push_back(a);
    }
    // The array takes the dictionaries it is given.
    dictionary_appendatoms(d, sym("columns"), qlong(columns.size()), columns.data());
    if (t_jcolumn *c = sorted_by(x->dv)) {
        dictionary_appendsym(d, sym("sortcolumn"), jcolumn_getname(c));
        // The cast keeps the low byte as a signed value, so a direction held as 255 is written as
        // -1.
        dictionary_appendlong(d, sym("sortdirection"), qlong(int8_t(jcolumn_getsortdirection(c))));
    }
    return d;
}

// A null state returns before anything is touched, so a missing file leaves the table's columns
// and sorting as they were.
void windata_setstate(t_param_hub_windata *x, dictionary *state) {
    if (!x || !x->dv || !state)
        return;
    // Stays set while columns and sorting change, and is cleared before windata_enable_all. An
    // early return added in between would leave it set.
    x->busy = 1;
    qlong n = 0;
    atom *entries = nullptr;
    // A missing or mistyped "columns" entry leaves the columns alone; the sort keys below are
    // still tried.
    if (dictionary_hasentry(state, sym("columns")) && !dictionary_entryisdictionary(state, sym("columns")) &&
        dictionary_getatoms(state, sym("columns"), &n, &entries) == QERR_NONE && entries)
        apply_columns(x->dv, n, entries);
    symbol *column = nullptr;
    double direction = 0;
    // Both keys must be valid, and the column must exist and be sortable, or the sorting stays as
    // it is. A nonzero direction, such as -1 or 1, is passed on as true.
    if (symbol_in(state, sym("sortcolumn"), &column) && number_in(state, sym("sortdirection"), &direction))
        if (t_jcolumn *c = jdataview_getnamedcolumn(x->dv, column); c && jcolumn_getsortable(c))
            jdataview_sortcolumn(x->dv, column, direction != 0);
    x->busy = 0;
    windata_enable_all(x);
}

} // namespace qor::paramwin
