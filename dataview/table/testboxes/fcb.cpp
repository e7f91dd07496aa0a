/*
** dataview/table/testboxes/fcb.cpp
** The grid test box "fcb": rows by columns of editable numbers shown with
** two decimals, one selected cell at a time, grown a row or a column at a
** time, set and read from the patcher by "list".
*/
#include "dataview/table/testboxes/jdatatest.h"
#include "dataview/table/jdataview_internal.h"

#include "core/classes/class_record.h"
#include "dataview/table/test_box_start.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/jdataview.h"
#include "qor/legacy.h"
#include "qor/obex.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// Keeps a grid of numbers in a box and answers a table view's questions about them cell by cell.
// fcb_new fills the cells, makes the view and names the box as its client. The view refers to a
// cell by column symbol and 1-based row reference, which the handlers turn into 0-based indexes,
// check with inside and look up with at. Patcher messages that name a cell use 0-based indexes
// directly on the same vectors, then ask for a redraw.
constexpr qlong kBoxFlags = 0x47;
constexpr qlong kClassBoxFlags = 0x102000;
constexpr qlong kStartSize = 10;

// The jbox stands first, so a pointer to the box is also a pointer to its jbox. Both vectors are
// made in fcb_new, deleted in fcb_free, and hold exactly rows times columns entries; after fcb_new
// only grow changes the shape.
struct FcbBox {
    jbox b;
    void *outlet;
    t_jdataview *dv;
    qlong rows;
    qlong columns;
    std::vector<double> *cells;   // rows × columns, row by row
    std::vector<char> *selected; // the same shape
};

qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }
t_rowref as_row(qlong n) { return reinterpret_cast<t_rowref>(static_cast<intptr_t>(n)); }
// Rows are 1-based references; the grid counts from 0.
qlong index_of_row(t_rowref row) { return static_cast<qlong>(reinterpret_cast<intptr_t>(row)) - 1; }
// "c 3" names the column of index 3.
qlong index_of_column(symbol *col) { return col && col->name[0] ? std::strtol(col->name + 1, nullptr, 10) : -1; }

// Must hold before at is used, since at does no checking. It also turns away the -1 that a null
// column symbol gives.
bool inside(FcbBox *x, qlong r, qlong c) { return r >= 0 && r < x->rows && c >= 0 && c < x->columns; }
// With 10 columns, row 2, column 3 lies at 2 * 10 + 3 = 23.
size_t at(FcbBox *x, qlong r, qlong c) { return size_t(r * x->columns + c); }

// Writes the form index_of_column reads back, where strtol skips the space after the letter, so
// the two must change together.
symbol *column_name(qlong index) {
    char name[32];
    std::snprintf(name, sizeof name, "c %ld", static_cast<long>(index));
    return sym(name);
}

void add_column(FcbBox *x, qlong index) {
    t_jcolumn *c = jdataview_addcolumn(x->dv, column_name(index), nullptr);
    if (!c)
        return;
    jcolumn_setsortable(c, 0);
    jcolumn_sethideable(c, 0);
    jcolumn_setdraggable(c, 0);
    // The name must match the one make_class binds to fcb_setcellvalue.
    jcolumn_setvaluemsg(c, sym("setcellvalue"), nullptr, nullptr);
}

void *fcb_new(symbol *, qlong argc, atom *argv) {
    dictionary *d = nullptr;
    auto *x = qor::test_box_start<FcbBox>(g_class, kBoxFlags, argc, argv, d);
    if (!x)
        return nullptr;
    x->rows = x->columns = kStartSize;
    x->cells = new std::vector<double>(size_t(x->rows * x->columns));
    x->selected = new std::vector<char>(size_t(x->rows * x->columns), 0);
    // The starting value depends on the place: row 3, column 4 begins at 20 + 3 * 4 = 32.
    for (qlong i = 0; i < x->rows; i++)
        for (qlong j = 0; j < x->columns; j++)
            (*x->cells)[at(x, i, j)] = 20.0 + double(i * j);
    // Made after the vectors, so that a question from the view finds cells to read. Without a view
    // the box still comes up, hence the null test in fcb_free.
    x->dv = jdataview_new();
    if (x->dv) {
        jdataview_setclient(x->dv, &x->b.b_ob);
        jdataview_setcustomselectcolor(x->dv, 1);
        jdataview_setborderthickness(x->dv, 1);
        for (qlong j = 0; j < x->columns; j++)
            add_column(x, j);
        for (qlong i = 1; i <= x->rows; i++)
            jdataview_addrow(x->dv, as_row(i));
    }
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void fcb_free(FcbBox *x) {
    // The view goes first, while the vectors its handlers read still exist.
    if (x->dv)
        object_free(x->dv);
    delete x->cells;
    delete x->selected;
    jbox_free(&x->b);
}

void fcb_newpatcherview(FcbBox *x, object *view) {
    if (x->dv)
        jdataview_patchervis(x->dv, view, &x->b.b_ob);
}
void fcb_freepatcherview(FcbBox *x, object *view) {
    if (x->dv)
        jdataview_patcherinvis(x->dv, view);
}

void fcb_getcelltext(FcbBox *x, symbol *col, t_rowref row, char *text, qlong maxlen) {
    const qlong r = index_of_row(row), c = index_of_column(col);
    // Outside the grid the buffer is left untouched. Longer text is cut to fit maxlen, ending zero
    // included.
    if (inside(x, r, c))
        std::snprintf(text, size_t(maxlen), "%.2f", (*x->cells)[at(x, r, c)]);
}

void fcb_setcellvalue(FcbBox *x, symbol *col, t_rowref row, qlong argc, atom *argv) {
    const qlong r = index_of_row(row), c = index_of_column(col);
    if (argc >= 1 && inside(x, r, c) && (atom_gettype(argv) == ATOM_FLOAT || atom_gettype(argv) == ATOM_LONG))
        (*x->cells)[at(x, r, c)] = atom_getfloat(argv);
}

void fcb_getcellvalue(FcbBox *, symbol *, t_rowref, qlong *argc, atom *argv) {
    if (!argc || *argc < 1 || !argv)
        return;
    atom_setlong(argv, 0);
    *argc = 1;
}

void fcb_getcellcolor(FcbBox *x, symbol *col, t_rowref row, qlong, jrgba *colour) {
    const qlong r = index_of_row(row), c = index_of_column(col);
    if (inside(x, r, c) && (*x->selected)[at(x, r, c)]) {
        *colour = {0.67, 0.67, 0.67, 1};
        return;
    }
    // Odd row numbers start from white, even ones from 0.8 grey, and odd columns lose 0.1 of red.
    // Row reference 2, column 3 gets red 0.7 with green and blue 0.8.
    const qlong number = r + 1;
    const double grey = number % 2 ? 1.0 : 0.8;
    *colour = {c % 2 ? grey - 0.1 : grey, grey, grey, 1};
}

// Makes the cell the only selected one; true when another cell of its
// row was selected before.
bool select_only(FcbBox *x, qlong r, qlong c) {
    bool same_row = false;
    for (qlong i = 0; i < x->rows; i++)
        for (qlong j = 0; j < x->columns; j++) {
            char &s = (*x->selected)[at(x, i, j)];
            // Read before the flag is overwritten below. With (2, 3) selected, choosing (2, 5)
            // gives true; choosing (4, 5), or (2, 3) again, gives false.
            if (s && i == r && j != c)
                same_row = true;
            s = i == r && j == c;
        }
    return same_row;
}

void fcb_selected(FcbBox *x, symbol *col, t_rowref row) {
    const qlong r = index_of_row(row), c = index_of_column(col);
    // The order of the tests matters: a cell outside the grid must not reach select_only, which
    // would clear the whole selection.
    if (inside(x, r, c) && select_only(x, r, c))
        jdataview_redrawrow(x->dv, row);
}

// Copies the cells into a larger shape, where new cells get 0 and no selection. Neither count may
// be smaller than the current one, or the copy would write past the new vectors.
void grow(FcbBox *x, qlong rows, qlong columns) {
    std::vector<double> cells(size_t(rows * columns), 0.0);
    std::vector<char> selected(size_t(rows * columns), 0);
    for (qlong i = 0; i < x->rows; i++)
        for (qlong j = 0; j < x->columns; j++) {
            // Positions shift once a column is added: going from 10 to 11 columns moves (2, 3)
            // from 23 to 25.
            cells[size_t(i * columns + j)] = (*x->cells)[at(x, i, j)];
            selected[size_t(i * columns + j)] = (*x->selected)[at(x, i, j)];
        }
    *x->cells = std::move(cells);
    *x->selected = std::move(selected);
    // Set only now, because at needs the old column count during the copy.
    x->rows = rows;
    x->columns = columns;
}

void fcb_addrow(FcbBox *x) {
    grow(x, x->rows + 1, x->columns);
    // After grow, rows is both the new count and the new row's 1-based reference: 10 rows become
    // 11, and reference 11 is index 10.
    jdataview_addrow(x->dv, as_row(x->rows));
}

void fcb_addcolumn(FcbBox *x) {
    grow(x, x->rows, x->columns + 1);
    add_column(x, x->columns - 1);
}

void fcb_setcell(FcbBox *x, qlong r, qlong c, double value) {
    if (!inside(x, r, c)) {
        object_error(&x->b.b_ob, "no cell at row %ld, column %ld", static_cast<long>(r), static_cast<long>(c));
        return;
    }
    (*x->cells)[at(x, r, c)] = value;
    jdataview_redrawrow(x->dv, as_row(r + 1));
}

void fcb_list(FcbBox *x, symbol *, qlong argc, atom *argv) {
    if (argc < 2)
        return;
    const qlong r = atom_getlong(argv), c = atom_getlong(argv + 1);
    // Three or more atoms set a cell and send nothing out; exactly two select a cell and send out
    // its row, column and value.
    if (argc >= 3) {
        fcb_setcell(x, r, c, atom_getfloat(argv + 2));
        return;
    }
    if (!inside(x, r, c)) {
        object_error(&x->b.b_ob, "no cell at row %ld, column %ld", static_cast<long>(r), static_cast<long>(c));
        return;
    }
    select_only(x, r, c);
    jdataview_redrawrow(x->dv, as_row(r + 1));
    atom out[3];
    atom_setlong(out, r);
    atom_setlong(out + 1, c);
    atom_setfloat(out + 2, (*x->cells)[at(x, r, c)]);
    // Sent last, so whatever it sets off in the patcher finds the selection already changed.
    outlet_list(static_cast<outlet *>(x->outlet), nullptr, 3, out);
}

void fcb_setscroll(FcbBox *x, qlong vertical, qlong horizontal) {
    // Only a shown table has scroll bars to show or hide.
    const bool shown = x->dv && x->dv->components && !x->dv->components->empty();
    jdataview_setscrollvisible(x->dv, vertical, horizontal);
    post(shown ? "scroller call succeeded" : "scroller call problematic");
}

void fcb_nothing(FcbBox *) {}

void make_class() {
    qorclass *c = class_new("fcb", qor::as_method(fcb_new), qor::as_method(fcb_free), sizeof(FcbBox), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, kClassBoxFlags);
    const qor::TestBoxMethod cant[] = {
        {"newpatcherview", qor::as_method(fcb_newpatcherview)},
        {"freepatcherview", qor::as_method(fcb_freepatcherview)},
        {"getcelltext", qor::as_method(fcb_getcelltext)},
        {"setcellvalue", qor::as_method(fcb_setcellvalue)},
        {"getcellvalue", qor::as_method(fcb_getcellvalue)},
        {"getcellcolor", qor::as_method(fcb_getcellcolor)},
        {"selected", qor::as_method(fcb_selected)},
    };
    qor::test_box_methods(c, cant, ATOM_CANT);
    class_addmethod(c, qor::as_method(fcb_addrow), "addrow", 0);
    class_addmethod(c, qor::as_method(fcb_addcolumn), "addcolumn", 0);
    class_addmethod(c, qor::as_method(fcb_setcell), "setcell", ATOM_LONG, ATOM_LONG, ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(fcb_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(fcb_setscroll), "setscroll", ATOM_LONG, ATOM_LONG, 0);
    for (const char *name : {"deleterow", "deletecolumn", "bang"})
        class_addmethod(c, qor::as_method(fcb_nothing), name, 0);
    class_addattr(c, attr_offset_new(sym("dv"), sym("object"), ATTR_FLAG_USER_NOSET | ATTR_FLAG_NODICTIONARY,
                                     nullptr, nullptr, offsetof(FcbBox, dv)));
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0. 0. 200. 200.");
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

// jdatatest_initclass calls this too, and the flag keeps the class from being registered twice.
extern "C" void fcb_initclass(void) { std::call_once(g_once, make_class); }
