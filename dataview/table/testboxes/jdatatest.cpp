/*
** dataview/table/testboxes/jdatatest.cpp
** The table test box "jdatatest": five columns over the empty default
** section and two named sections of two rows each, answering every
** client question for its own rows, with the column-editing messages a
** patcher sends it.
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
#include "qor/jbox.h"
#include "qor/jdataview.h"
#include "qor/jgraphics.h"
#include "qor/legacy.h"
#include "qor/obex.h"
#include "qor/patcherview.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace {

// Serves as the client of a table view whose cell contents are mostly worked out from the row
// reference, which is the row number itself and not a real pointer. test_new builds the columns
// and sections and gives columns three, four and five the message names that make_class binds to
// their handlers. Patcher messages look a column up by name and change it. Check marks, the two
// stored values of column five and the sort record are globals, so all boxes share them.
constexpr qlong kBoxFlags = 0x147;
constexpr qlong kClassBoxFlags = JBOX_COLOR;
constexpr int kCheckRows = 256;

struct DataTestBox {
    jbox b;
    void *outlet;
    t_jdataview *dv;
    qlong rows; // the last row number added
};

qorclass *g_class = nullptr;
std::once_flag g_once;
// Program-wide, as the column's values belong to no one box.
char g_checked[kCheckRows];
// Column five keeps a value for rows 1 and 3 alone; test_value5 writes them, and test_getcellvalue
// answers 0 for other rows.
double g_five_row1 = 0, g_five_row3 = 0;
// Filled by test_sortdata and read by test_sort3, which is handed two rows and no box to look in.
t_jdv_sortrec g_sort;

// gensym gives one symbol for each text, so the handlers can compare columns by pointer.
symbol *sym(const char *text) { return gensym(text); }
qlong row_of(t_rowref row) { return static_cast<qlong>(reinterpret_cast<intptr_t>(row)); }
t_rowref as_row(qlong n) { return reinterpret_cast<t_rowref>(static_cast<intptr_t>(n)); }

void *test_new(symbol *, qlong argc, atom *argv) {
    dictionary *d = nullptr;
    auto *x = qor::test_box_start<DataTestBox>(g_class, kBoxFlags, argc, argv, d);
    if (!x)
        return nullptr;
    x->dv = jdataview_new();
    // A box without its view is refused, which lets handlers such as test_addcolumn use the view
    // without testing for null.
    if (!x->dv) {
        jbox_free(&x->b);
        return nullptr;
    }
    t_jdataview *dv = x->dv;
    jdataview_setclient(dv, &x->b.b_ob);
    jdataview_setcolumnheaderheight(dv, 40);
    jcolumn_setlabel(jdataview_addcolumn(dv, sym("one"), nullptr), sym("one"));
    t_jcolumn *two = jdataview_addcolumn(dv, sym("two"), nullptr);
    jcolumn_setlabel(two, sym("two"));
    jcolumn_setnumeric(two, 1);
    jcolumn_setinitiallysorted(two, 1);
    t_jcolumn *three = jdataview_addcolumn(dv, sym("three"), nullptr);
    jcolumn_setlabel(three, sym("three"));
    // This name, like check4, rowcomp5 and value5 below, must match an entry in make_class.
    jcolumn_setcustompaint(three, sym("paint3"));
    jcolumn_setsortable(three, 0);
    jcolumn_sethideable(three, 1);
    t_jcolumn *four = jdataview_addcolumn(dv, sym("four"), nullptr);
    jcolumn_setlabel(four, sym("checked?"));
    jcolumn_setcheckbox(four, sym("check4"));
    t_jcolumn *five = jdataview_addcolumn(dv, sym("five"), nullptr);
    jcolumn_setlabel(five, sym("five"));
    jcolumn_setrowcomponentmsg(five, sym("rowcomp5"));
    jcolumn_setvaluemsg(five, sym("value5"), nullptr, nullptr);
    jcolumn_setdraggable(five, 0);
    t_jdataview_section *one = jdataview_newsection(dv, "section one", nullptr, nullptr, 1, 1);
    t_jdataview_section *second = jdataview_newsection(dv, "section two", nullptr, nullptr, 1, 1);
    // Row references run on through both sections, because the handlers are given the row and not
    // its section.
    jdataview_addrowtosection(dv, one, as_row(1));
    jdataview_addrowtosection(dv, one, as_row(2));
    jdataview_addrowtosection(dv, second, as_row(3));
    jdataview_addrowtosection(dv, second, as_row(4));
    x->rows = 3;
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void test_free(DataTestBox *x) {
    if (x->dv)
        object_free(x->dv);
    jbox_free(&x->b);
}

void test_newpatcherview(DataTestBox *x, object *view) { jdataview_patchervis(x->dv, view, &x->b.b_ob); }
void test_freepatcherview(DataTestBox *x, object *view) { jdataview_patcherinvis(x->dv, view); }

// Folds a row outside 1 to 4 to 0, so row 5 would show "1--0" in column one and 0 in column two.
qlong known(t_rowref row) {
    const qlong n = row_of(row);
    return n >= 1 && n <= 4 ? n : 0;
}

void test_getcelltext(DataTestBox *, symbol *col, t_rowref row, char *text, qlong maxlen) {
    const qlong n = known(row);
    // Row 3 shows 6 here. Other columns show a column number, two dashes and the row, so column
    // three has "3--2" in row 2; columns without a number in this code, such as four, show 0
    // first.
    if (col == sym("two")) {
        std::snprintf(text, size_t(maxlen), "%d", int(n * 2));
        return;
    }
    const int number = col == sym("one") ? 1 : col == sym("three") ? 3 : 0;
    std::snprintf(text, size_t(maxlen), "%d--%d", number, int(n));
}

void test_getcellvalue(DataTestBox *, symbol *col, t_rowref row, qlong *argc, atom *argv) {
    // argc is the room in argv on entry and the count on return. A column other than two, four and
    // five leaves both as they were.
    if (!argc || *argc < 1 || !argv)
        return;
    // Taken unfolded, because check marks are kept for rows beyond the four that known accepts.
    const qlong n = row_of(row);
    if (col == sym("two"))
        atom_setlong(argv, known(row) * 2);
    else if (col == sym("four"))
        atom_setlong(argv, n >= 0 && n < kCheckRows ? g_checked[n] : 0);
    else if (col == sym("five"))
        atom_setfloat(argv, n == 1 ? g_five_row1 : n == 3 ? g_five_row3 : 0);
    else
        return;
    *argc = 1;
}

// The row is not looked at: the odd flag handed in picks the shade within the column's pair.
// Columns four and five share the last pair with added columns of other names.
void test_getcellcolor(DataTestBox *, symbol *col, t_rowref, qlong odd, jrgba *c) {
    struct Pair {
        jrgba even, odd;
    };
    static const Pair one = {{0.7765, 0.7765, 0.7765, 1}, {0.6988, 0.6988, 0.6988, 1}};
    static const Pair two = {{0.8431, 0.9098, 0.5373, 1}, {0.7588, 0.8188, 0.4835, 1}};
    static const Pair three = {{0.7255, 0.8078, 0.8863, 1}, {0.6529, 0.7271, 0.7976, 1}};
    static const Pair others = {{0.9373, 0.8275, 0.8824, 1}, {0.8435, 0.7447, 0.7941, 1}};
    const Pair &p = col == sym("one") ? one : col == sym("two") ? two : col == sym("three") ? three : others;
    *c = odd ? p.odd : p.even;
}

// Row 2 answers editable and not in turn: a client whose answer moves.
qlong test_getcelleditable(DataTestBox *, symbol *, t_rowref row) {
    // Static, so shared by all boxes and columns: the first question about row 2 answers 1 and the
    // next 0, even when it is about another cell.
    static bool flip = false;
    if (row_of(row) != 2)
        return 1;
    flip = !flip;
    return flip ? 1 : 0;
}

void test_paint3(DataTestBox *, object *view, symbol *, t_rowref, qlong, qlong, double width, double height) {
    t_jgraphics *g = view ? patcherview_get_jgraphics(view) : nullptr;
    if (!g)
        return;
    jgraphics_set_source_rgba(g, 0.9, 0.9, 0.9, 1);
    // Leaves a margin of 5 on each side, so a cell of 100 by 20 gets a rectangle of 90 by 10. The
    // cross drawn after it runs corner to corner over the full cell.
    jgraphics_rectangle(g, 5, 5, width - 10, height - 10);
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_set_line_width(g, 1);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_SQUARE);
    jgraphics_move_to(g, 0, 0);
    jgraphics_line_to(g, width, height);
    jgraphics_move_to(g, width, 0);
    jgraphics_line_to(g, 0, height);
    jgraphics_stroke(g);
}

void test_check4(DataTestBox *, symbol *, t_rowref row, qlong argc, atom *argv) {
    const qlong n = row_of(row);
    // A nonzero value is stored as 1, which test_getcellvalue hands back for column four. An empty
    // list leaves the mark alone, as does a row outside the array.
    if (argc >= 1 && n >= 0 && n < kCheckRows)
        g_checked[n] = atom_getlong(argv) ? 1 : 0;
}

// Rows 1 to 4 give their own number as the kind, and other rows give 0. options may be null; kind
// is written without a test and must not be.
void test_rowcomp5(DataTestBox *, symbol *, t_rowref row, qlong *kind, qlong *options, symbol **) {
    *kind = known(row);
    if (options)
        *options = 0;
}

void test_value5(DataTestBox *, symbol *, t_rowref row, qlong argc, atom *argv) {
    const qlong n = row_of(row);
    if (n == 1 || n == 3) {
        // An empty list keeps the stored value but is still reported. For rows other than 1 and 3
        // nothing is stored and the number is posted in hexadecimal, so row 10 reads "a".
        if (argc >= 1)
            (n == 1 ? g_five_row1 : g_five_row3) = atom_getfloat(argv);
        post(n == 1 ? "row one value5" : "row three value5");
    } else {
        post("some other value row %lx", static_cast<unsigned long>(n));
    }
}

void test_sortdata(DataTestBox *, symbol *, t_jdv_sortrec *rec) {
    // Copied, so that test_sort3 does not depend on how long the caller's record lives. A null
    // record keeps the previous one.
    if (rec)
        g_sort = *rec;
}

// Sorting compares the row numbers themselves in the recorded direction.
qlong test_sort3(void *a, void *b) {
    // For rows 2 and 3, in that order, the answer is 1 when direction is nonzero and 0 when it is
    // zero.
    const qlong ra = row_of(a), rb = row_of(b);
    return g_sort.direction ? ra <= rb : ra >= rb;
}

// Takes name, label, width, minimum, maximum and the column to go before, by position and all
// optional. A non-symbol in a symbol's place counts as missing, so "0 0 80" in a table of five
// columns asks for "col 6", labelled the same and 80 wide.
void test_addcolumn(DataTestBox *x, symbol *, qlong argc, atom *argv) {
    char fallback[32];
    std::snprintf(fallback, sizeof fallback, "col %d", int(jdataview_getnumcolumns(x->dv) + 1));
    symbol *name = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : sym(fallback);
    symbol *label = argc > 1 && atom_gettype(argv + 1) == ATOM_SYM ? atom_getsym(argv + 1) : name;
    const qlong width = argc > 2 ? atom_getlong(argv + 2) : 100;
    const qlong minimum = argc > 3 ? atom_getlong(argv + 3) : 50;
    const qlong maximum = argc > 4 ? atom_getlong(argv + 4) : 200;
    symbol *before = argc > 5 && atom_gettype(argv + 5) == ATOM_SYM ? atom_getsym(argv + 5) : nullptr;
    // Added hidden and shown last, so the label and widths are in place before it first appears.
    t_jcolumn *c = jdataview_addcolumn_hidden(x->dv, name, before);
    if (!c)
        return;
    jcolumn_setlabel(c, label);
    jcolumn_setwidth(c, width);
    jcolumn_setminwidth(c, minimum);
    jcolumn_setmaxwidth(c, maximum);
    jcolumn_setvisible(c, 1);
}

void test_addrow(DataTestBox *x) { jdataview_addrow(x->dv, as_row(++x->rows)); }

void test_colname(DataTestBox *x, symbol *) {
    // The symbol sent with the message is ignored. The lookup can fail, as deletecolumn may have
    // removed the column.
    t_jcolumn *c = jdataview_getnamedcolumn(x->dv, sym("three"));
    if (!c)
        return;
    jcolumn_setlabel(c, sym("oof!"));
    jcolumn_update(c, sym("three"));
}

t_jcolumn *named(DataTestBox *x, qlong argc, atom *argv) {
    return argc > 0 && atom_gettype(argv) == ATOM_SYM ? jdataview_getnamedcolumn(x->dv, atom_getsym(argv)) : nullptr;
}
// A missing value counts as 0, so "setcolumnvisible two" hides the column.
qlong value_of(qlong argc, atom *argv) { return argc > 1 ? atom_getlong(argv + 1) : 0; }

void test_deletecolumn(DataTestBox *x, symbol *, qlong argc, atom *argv) {
    if (t_jcolumn *c = named(x, argc, argv))
        jdataview_deletecolumn(x->dv, c);
}
// "setcolumn..." column name, value: the column's setter of that name.
template <void (*Set)(t_jcolumn *, qlong)> void set_column(DataTestBox *x, symbol *, qlong argc, atom *argv) {
    // The setter is a template argument, which makes a separate plain function for each one, fit
    // to go in the method table.
    if (t_jcolumn *c = named(x, argc, argv))
        Set(c, value_of(argc, argv));
}
void test_setcolumnresizable(DataTestBox *, symbol *, qlong, atom *) {}

void test_editcell(DataTestBox *x, symbol *col, qlong row) { jdataview_editcell(x->dv, col, as_row(row)); }

void test_scrollstuff(DataTestBox *x) {
    double v[4];
    if (jdataview_gethorizscrollvalues(x->dv, v, v + 1, v + 2, v + 3) == 0)
        post("horiz %.2f %.2f %.2f %.2f", v[0], v[1], v[2], v[3]);
    if (jdataview_getvertscrollvalues(x->dv, v, v + 1, v + 2, v + 3) == 0)
        post("vert %.2f %.2f %.2f %.2f", v[0], v[1], v[2], v[3]);
}

void test_setscroll(DataTestBox *x, double h, double v) {
    double r[4];
    // The current values are read first because the setter also takes the fourth, which goes back
    // unchanged beside the new position. An axis whose values cannot be read is left alone.
    if (jdataview_gethorizscrollvalues(x->dv, r, r + 1, r + 2, r + 3) == 0)
        jdataview_sethorizscrollvalues(x->dv, h, r[3]);
    if (jdataview_getvertscrollvalues(x->dv, r, r + 1, r + 2, r + 3) == 0)
        jdataview_setvertscrollvalues(x->dv, v, r[3]);
}

void test_bang(DataTestBox *) { post("test"); }
// A key the box's view hands it: said, and left to the view.
qlong test_key(DataTestBox *, object *, qlong, qlong, qlong) {
    post("key!");
    return 0;
}
void test_boxmouseenter(DataTestBox *x) { post("boxmouseenter %lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(x))); }
void test_boxmousemove(DataTestBox *x) { post("boxmousemove %lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(x))); }
void test_boxmouseleave(DataTestBox *x) { post("boxmouseleave %lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(x))); }

void make_class() {
    qorclass *c = class_new("jdatatest", qor::as_method(test_new), qor::as_method(test_free), sizeof(DataTestBox),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, kClassBoxFlags);
    const qor::TestBoxMethod cant[] = {
        {"newpatcherview", qor::as_method(test_newpatcherview)},
        {"freepatcherview", qor::as_method(test_freepatcherview)},
        {"getcelltext", qor::as_method(test_getcelltext)},
        {"getcellvalue", qor::as_method(test_getcellvalue)},
        {"getcellcolor", qor::as_method(test_getcellcolor)},
        {"getcelleditable", qor::as_method(test_getcelleditable)},
        {"paint3", qor::as_method(test_paint3)},
        {"check4", qor::as_method(test_check4)},
        {"rowcomp5", qor::as_method(test_rowcomp5)},
        {"value5", qor::as_method(test_value5)},
        {"sortdata", qor::as_method(test_sortdata)},
        {"sort3", qor::as_method(test_sort3)},
        {"key", qor::as_method(test_key)},
        {"boxmouseenter", qor::as_method(test_boxmouseenter)},
        {"boxmousemove", qor::as_method(test_boxmousemove)},
        {"boxmouseleave", qor::as_method(test_boxmouseleave)},
    };
    qor::test_box_methods(c, cant, ATOM_CANT);
    // These get the whole atom list, so the handlers themselves must cope with missing atoms.
    const qor::TestBoxMethod gimme[] = {
        {"addcolumn", qor::as_method(test_addcolumn)},
        {"deletecolumn", qor::as_method(test_deletecolumn)},
        {"setcolumnvisible", qor::as_method(set_column<jcolumn_setvisible>)},
        {"setcolumndraggable", qor::as_method(set_column<jcolumn_setdraggable>)},
        {"setcolumnsortable", qor::as_method(set_column<jcolumn_setsortable>)},
        {"setcolumnhideable", qor::as_method(set_column<jcolumn_sethideable>)},
        {"setcolumnwidth", qor::as_method(set_column<jcolumn_setwidth>)},
        {"setcolumnresizable", qor::as_method(test_setcolumnresizable)},
    };
    qor::test_box_methods(c, gimme, ATOM_GIMME);
    class_addmethod(c, qor::as_method(test_addrow), "addrow", 0);
    class_addmethod(c, qor::as_method(test_colname), "colname", ATOM_SYM, 0);
    class_addmethod(c, qor::as_method(test_editcell), "editcell", ATOM_SYM, ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(test_scrollstuff), "scrollstuff", 0);
    class_addmethod(c, qor::as_method(test_setscroll), "setscroll", ATOM_FLOAT, ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(test_bang), "bang", 0);
    class_addattr(c, attr_offset_new(sym("dv"), sym("object"), ATTR_FLAG_USER_NOSET | ATTR_FLAG_NODICTIONARY,
                                     nullptr, nullptr, offsetof(DataTestBox, dv)));
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0. 0. 320. 240.");
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

// Each class has its own flag, so calling this twice, or after fcb_initclass, registers neither
// class again.
extern "C" void jdatatest_initclass(void) {
    std::call_once(g_once, make_class);
    fcb_initclass();
}
