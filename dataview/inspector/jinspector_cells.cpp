/*
** dataview/inspector/jinspector_cells.cpp
** What an inspector box answers its data view for each cell: texts,
** values, menus, units, colours, components by editor type, clues, and
** the row order.
*/
#include "dataview/inspector/jinspector.h"
#include "dataview/inspector/jinspector_views.h"

#include "core/classes/class_record.h"
#include "dataview/table/jdataview_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/jdataview.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Answers the questions a data view asks about an inspector's cells, in the columns "name",
// "attrname" and "value". Values, labels and editor types are read from the first object of the
// row's list, while frozen and saveable states are asked of the whole list.
// jinspector_cells_methods registers these functions on the class under the names they are called
// by. Two answers depend on an earlier call: jinspector_name_sort reads the direction from the
// record that "sortdata" left in g_sortrec, and "getcellfiletypes" reads the editor type that
// jinspector_value_rowcomponent remembered on the row.
symbol *sym(const char *text) { return gensym(text); }

object *first_of(attreditor *row) { return row ? objectlist_getfirst(row->list) : nullptr; }

// The sort under way, handed over by "sortdata".
t_jdv_sortrec *g_sortrec = nullptr;

// The text, owned by the caller's buffer, cut to size - 1 bytes.
void put_text(const std::string &text, char *out, qlong size) {
    // A size of 0 must stop here: size - 1 turned into a size_t would be huge and the cut below
    // would no longer limit the copy.
    if (!out || size <= 0)
        return;
    // With size 8 the nine bytes of "attribute" are cut to "attribu", and the zero goes to out[7].
    const size_t n = std::min(text.size(), size_t(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// The object's value as text, or its frozen value when frozen is 1. A missing object, a failed
// call and a null text all come out as an empty string, so callers need no error path.
std::string value_text(object *o, symbol *name, qlong frozen) {
    qlong size = 0;
    char *text = nullptr;
    if (!o || object_attr_gettext_frozen(o, name, frozen, &size, &text) != QERR_NONE || !text)
        return std::string();
    std::string out = text;
    // The copy is taken before this, and only a text reported with a positive size is freed.
    if (size > 0)
        sysmem_freeptr(text);
    return out;
}

// The label, followed by the frozen value in braces once any object of the list has the attribute
// frozen. A label "Width" frozen at 40 on the first object reads "Width {40}"; frozen on a later
// object only, it reads "Width {}".
std::string name_text(attreditor *row) {
    object *first = first_of(row);
    std::string label = object_attr_getlabel(first, row->name)->name;
    if (!objectlist_attr_anyfrozen(row->list, row->name))
        return label;
    // Frozen elsewhere only: the braces stay empty.
    const std::string frozen =
        object_attr_frozen(first, row->name) ? value_text(first, row->name, 1) : std::string();
    return label + " {" + frozen + "}";
}

std::string cell_text(symbol *col, attreditor *row) {
    if (!row)
        return std::string();
    // A leading underscore marks an attribute whose real name is not shown; the row still appears,
    // with a translated "(hidden)" in its place.
    if (col == sym("attrname"))
        return row->name->name[0] == '_' ? std::string(str_tr("(hidden)")) : row->name->name;
    if (col == sym("name"))
        return name_text(row);
    if (col == sym("value"))
        return value_text(first_of(row), row->name, 0);
    return std::string();
}

void inspector_getcelltext(jinspector *, symbol *col, attreditor *row, char *text, qlong size) {
    put_text(cell_text(col, row), text, size);
}

void inspector_getcelltextlength(jinspector *, symbol *col, attreditor *row, qlong *length) {
    // The full length in bytes without the closing zero, so a buffer for inspector_getcelltext
    // needs one byte more to hold the text uncut.
    if (length)
        *length = qlong(cell_text(col, row).size());
}

// A colour attribute whose style is "fill" or "gradient" may hold more than four atoms, so
// inspector_getcellvalue exempts it from its limit of four.
bool is_fill_attribute(object *o, symbol *name) {
    symbol *style = object_attr_attr_getsym(o, name, sym("style"));
    return style == sym("fill") || style == sym("gradient");
}

void inspector_getcellvalue(jinspector *, symbol *col, attreditor *row, qlong *argc, atom *argv) {
    // argc carries the room in argv on the way in and the number of atoms written on the way out,
    // so even a refused call has to leave 0 there.
    if (!argc || !argv || *argc < 1 || !row) {
        if (argc)
            *argc = 0;
        return;
    }
    const qlong room = *argc;
    *argc = 0;
    object *first = first_of(row);
    if (col == sym("name")) {
        atom_setsym(argv, object_attr_getlabel(first, row->name));
        *argc = 1;
    } else if (col == sym("attrname")) {
        atom_setsym(argv, row->name);
        *argc = 1;
    } else if (col == sym("value") && first) {
        qlong n = 0;
        atom *v = nullptr;
        if (object_attr_getvalueof(first, row->name, &n, &v) == QERR_NONE && v) {
            // A plain colour is at most four components: a value of six atoms is answered as four,
            // unless the attribute is a fill.
            if (object_attr_geteditortype(first, row->name) == sym("rgba") &&
                !is_fill_attribute(first, row->name))
                n = std::min<qlong>(n, 4);
            // The room given by the caller has the last word, after the colour limit.
            n = std::min(n, room);
            for (qlong i = 0; i < n; i++)
                argv[i] = v[i];
            *argc = n;
        }
        sysmem_freeptr(v);
    }
}

// Fills argv with the attribute's "enumvals", *enabled with one byte for each item and *current
// with the index of the present value. The enabled array is allocated here and handed over to the
// caller.
void inspector_getcellmenu(jinspector *, symbol *col, attreditor *row, qlong *argc, atom *argv,
                           char **enabled, qlong *current) {
    // Both outputs get their "nothing" values before any early return: -1 for no current item and
    // null for no enabled array.
    if (current)
        *current = -1;
    if (enabled)
        *enabled = nullptr;
    if (col != sym("value") || !row || !argc || !argv) {
        if (argc)
            *argc = 0;
        return;
    }
    const qlong room = *argc;
    *argc = 0;
    object *first = first_of(row);
    qlong n = 0;
    atom *vals = nullptr;
    if (!first || object_attr_attr_getvalueof(first, row->name, sym("enumvals"), &n, &vals) !=
                      QERR_NONE) {
        sysmem_freeptr(vals);
        return;
    }
    // Items beyond the caller's room are dropped, and the enabled array and the search for the
    // current value below work on this shortened count.
    n = std::min(n, room);
    for (qlong i = 0; i < n; i++)
        argv[i] = vals[i];
    *argc = n;
    sysmem_freeptr(vals);
    qlong ne = 0;
    atom *on = nullptr;
    if (enabled && object_attr_getenumenabled(first, row->name, &ne, &on) == QERR_NONE && on) {
        *enabled = static_cast<char *>(sysmem_newptrclear(n > 0 ? n : 1));
        // The array starts cleared, so when fewer flags than items are reported the remaining
        // items stay 0.
        for (qlong i = 0; *enabled && i < n && i < ne; i++)
            (*enabled)[i] = atom_getlong(on + i) ? 1 : 0;
        sysmem_freeptr(on);
    }
    qlong vn = 0;
    atom *value = nullptr;
    // An "enumindex" value is itself the index and is taken as it stands. An "enum" or "fontsize"
    // value is searched for among the items: "b" in a, b, c gives 1. Other editor types, and a
    // value not among the items, keep -1.
    if (current && object_attr_getvalueof(first, row->name, &vn, &value) == QERR_NONE && vn > 0) {
        symbol *type = object_attr_geteditortype(first, row->name);
        if (type == sym("enumindex")) {
            *current = atom_getlong(value);
        } else if (type == sym("enum") || type == sym("fontsize")) {
            // The loop ends once *current is no longer negative, so of two equal items the first
            // is chosen.
            for (qlong i = 0; i < n && *current < 0; i++)
                if (atom_equal(argv + i, value) ||
                    (atom_gettype(argv + i) == ATOM_SYM && atom_gettype(value) == ATOM_SYM &&
                     atom_getsym(argv + i) == atom_getsym(value)))
                    *current = i;
        }
    }
    sysmem_freeptr(value);
}

void inspector_getcellunits(jinspector *, symbol *col, attreditor *row, char *text, qlong size) {
    // Emptied first, so that another column or a row without an object answers an empty text
    // rather than what the buffer held before.
    put_text(std::string(), text, size);
    if (col == sym("value") && row && first_of(row))
        object_method(first_of(row), sym("getunitstext"), row->name, text);
}

void inspector_setcellunits(jinspector *, symbol *col, attreditor *row, symbol *unit) {
    // The unit goes to the row's whole list, unlike the two getters around it, which ask the first
    // object only.
    if (col == sym("value") && row)
        objectlist_attr_setunits(row->list, row->name, unit);
}

void inspector_getcellunitsyms(jinspector *, symbol *col, attreditor *row, qlong *count,
                               atom **syms) {
    if (count)
        *count = 0;
    // The atoms are not freed here; they pass to the caller through syms.
    if (col == sym("value") && row && first_of(row) && count && syms)
        object_attr_attr_getvalueof(first_of(row), row->name, sym("units"), count, syms);
}

void inspector_getcellfiletypes(jinspector *, symbol *col, attreditor *row, qlong *count,
                                uint32_t **types, char *flag) {
    *count = 0;
    object *first = first_of(row);
    if (!first || col != sym("value"))
        return;
    // Set by jinspector_value_rowcomponent, which therefore has to run for the row before file
    // types can be answered. Only the exact types "file" and "filefolder" yield any; others it
    // remembers, such as "fileclear", leave the count at 0.
    symbol *kind = row->fileeditortype;
    if (kind == sym("file")) {
        // The attribute names the method of its own object that knows the file types; without such
        // a name the count stays 0.
        symbol *msg = object_attr_attr_getsym(first, row->name, sym("filetypemessage"));
        if (msg && msg != sym(""))
            object_method(first, msg, count, types, flag);
    } else if (kind == sym("filefolder")) {
        *types = static_cast<uint32_t *>(sysmem_newptr(sizeof(uint32_t)));
        // Packed with the first letter in the highest byte, "fold" is 0x666f6c64. Count and flag
        // are set only once the allocation has succeeded, so a caller never sees a count without
        // an array.
        if (*types) {
            **types = ('f' << 24) | ('o' << 16) | ('l' << 8) | 'd';
            *count = 1;
            *flag = 1;
        }
    }
}

void inspector_getcelldescription(jinspector *, symbol *, attreditor *row, char *text,
                                  qlong size) {
    if (row && text)
        put_text(object_attr_getlabel(first_of(row), row->name)->name, text, size);
}

void inspector_getcellcolor(jinspector *x, symbol *, attreditor *, qlong odd, jrgba *c) {
    const double *from = odd ? x->frgba : x->brgba;
    jrgba_set(c, from[0], from[1], from[2], from[3]);
}

symbol *inspector_getcellfilterval(jinspector *, symbol *, attreditor *row) {
    object *first = first_of(row);
    return first ? object_attr_attr_getsym(first, row->name, sym("filterval")) : nullptr;
}

// While attrvisible is set the "attrname" column carries the indent and "name" gets 0; otherwise
// "name" takes the indent over.
qlong inspector_getcellindentlevel(jinspector *x, symbol *col, attreditor *) {
    if (col == sym("attrname"))
        return 1;
    if (col == sym("name"))
        return x->attrvisible ? 0 : 1;
    return 0;
}

void inspector_name_rowcomponent(jinspector *, symbol *, attreditor *row, qlong *kind,
                                 qlong *flags, symbol **data) {
    // Instance attributes get kind 2, the kind that jinspector_value_rowcomponent gives its text
    // types, with flag 1; every other name gets kind 0.
    object *first = first_of(row);
    const bool instance =
        first && object_attr_attr_getlong(first, row->name, sym("instanceattr")) != 0;
    *kind = instance ? 2 : 0;
    if (instance && flags)
        *flags = 1;
    if (data)
        *data = row->name;
}

void inspector_name_textcolor(jinspector *, symbol *, attreditor *row, jrgba *c) {
    object *first = first_of(row);
    if (!first)
        return;
    // Disabled is tested before frozen, so an attribute that is both takes the disabled colour.
    symbol *name = object_attr_getdisabled(first, row->name)              ? sym("inspector_disabled_text")
                   : objectlist_attr_anyfrozen(row->list, row->name) ? sym("iceice")
                                                                      : sym("qorwindow_posttext");
    jcolor_getcolor(name, c, nullptr);
}

void inspector_value_textcolor(jinspector *, symbol *, attreditor *row, jrgba *c) {
    // For an enabled attribute the colour is left as the caller passed it in.
    object *first = first_of(row);
    if (first && object_attr_getdisabled(first, row->name))
        jcolor_getcolor(sym("inspector_disabled_text"), c, nullptr);
}

void inspector_name_textstyle(jinspector *x, symbol *, attreditor *row, qlong *style, qlong *) {
    object *first = first_of(row);
    if (!x->showsaveable || !first || !style)
        return;
    // Style 2 marks a row that at least one object will not save. Frozen attributes and parameters
    // are left out, and nothing is marked unless showsaveable is on.
    if (!objectlist_attr_allsaveable(row->list, row->name) &&
        !objectlist_attr_anyfrozen(row->list, row->name) && !object_attr_isparam(first, row->name))
        *style = 2;
}

void inspector_doubleclick(jinspector *x, symbol *col, attreditor *row) {
    // A double click on the name opens the value cell of the same row for editing.
    if (col == sym("name") && row && x->dv)
        jdataview_editcell(x->dv, sym("value"), row);
}

// The pointer is kept as it is, so the record has to stay valid for as long as rows are compared
// through jinspector_name_sort.
void inspector_sortdata(jinspector *, symbol *, t_jdv_sortrec *rec) { g_sortrec = rec; }

// Clue texts stay the client's: the data view shows them and frees none,
// so they are handed out as the texts of symbols, which live as long as
// the program.
char *kept_text(const char *text) { return const_cast<char *>(gensym(text)->name); }

// Header clues are named: the clue class and a name per column.
void inspector_columnheaderclue(jinspector *, t_jcolumn *c, void *, char **title, char **text,
                                char *ismessage) {
    symbol *col = c ? jcolumn_getname(c) : nullptr;
    if (title)
        *title = kept_text("inspector");
    if (text)
        *text = kept_text(col == sym("attrname") ? "attrnameheader"
                         : col == sym("name")   ? "nameheader"
                                                : "valueheader");
    if (ismessage)
        *ismessage = 1;
}

void inspector_cell_clue(jinspector *x, symbol *col, attreditor *row, char **title, char **text,
                         char *ismessage, char *) {
    if (col == sym("tool") || !row)
        return;
    // There are two kinds of clue. With cluelookupattr the title and text are names, a class and
    // an attribute, and ismessage says so; otherwise they are the label and a fixed text to show
    // directly, and ismessage keeps the caller's value.
    if (x->cluelookupattr) {
        if (title)
            *title = kept_text(x->clueclass ? x->clueclass->name : "inspector");
        if (text)
            *text = kept_text(row->name->name);
        if (ismessage)
            *ismessage = 1;
        return;
    }
    if (title)
        *title = kept_text(object_attr_getlabel(first_of(row), row->name)->name);
    if (text)
        *text = kept_text(str_tr("No reference description available"));
}

// Positive orders first (1, 2, …), then none, then negative (-1, -2, …).
int order_rank(qlong order) { return order > 0 ? 0 : order == 0 ? 1 : 2; }

qlong order_of(attreditor *row) {
    object *first = first_of(row);
    // A row without an object counts as having no order, which places it in the middle group.
    return first ? object_attr_attr_getlong(first, row->name, sym("order")) : 0;
}

// Compares by group, then by order within the group, then by label. Orders 2, 0, -1, 1, -2 come
// out as 1, 2, 0, -1, -2.
int compare_rows(attreditor *a, attreditor *b) {
    const qlong oa = order_of(a), ob = order_of(b);
    if (order_rank(oa) != order_rank(ob))
        return order_rank(oa) < order_rank(ob) ? -1 : 1;
    // Negative orders run towards the end: -1 comes before -2, the reverse of their numeric order.
    if (oa != ob)
        return oa > 0 ? (oa < ob ? -1 : 1) : (oa > ob ? -1 : 1);
    // A comparison by bytes, so capitals sort ahead of small letters: "Zoom" comes before "alpha".
    return std::strcmp(object_attr_getlabel(first_of(a), a->name)->name,
                       object_attr_getlabel(first_of(b), b->name)->name);
}

} // namespace

// The same comparison with a three-way result, independent of the direction of the sort under way.
int jinspector_row_compare(attreditor *a, attreditor *b) { return compare_rows(a, b); }

// Answers yes or no, where compare_rows answers three ways. For orders 1 and 2 the comparison
// gives -1, hence 1 when ascending and 0 when descending; equal rows give 1 ascending and 0
// descending.
qlong jinspector_name_sort(attreditor *a, attreditor *b) {
    const int cmp = compare_rows(a, b);
    // Without a record from "sortdata" the order is ascending.
    const bool ascending = !g_sortrec || g_sortrec->direction;
    return ascending ? cmp <= 0 : cmp > 0;
}

// Chooses the cell component and its flags from the attribute's editor type. The chain takes the
// first match, so its order matters where types are matched by part of their name.
void jinspector_value_rowcomponent(jinspector *, symbol *, attreditor *row, qlong *kind,
                                   qlong *flags, symbol **data) {
    object *first = first_of(row);
    *kind = 0;
    if (data && row)
        *data = row->name;
    if (!first)
        return;
    symbol *name = row->name;
    // The caller's flags are the starting value and survive in the branches that set none, such as
    // "rgba" and "onoff".
    qlong f = flags ? *flags : 0;
    auto has = [&](const char *prop) { return object_attr_attr_get(first, name, sym(prop)) != nullptr; };
    symbol *type = object_attr_geteditortype(first, name);
    const std::string t = type ? type->name : "";
    // Comes before every editor type: an attribute the user cannot set gets no editor of its type,
    // only kind 2 for an instance attribute and 0 otherwise.
    if (!object_attr_usercanset(first, name)) {
        *kind = object_attr_attr_getlong(first, name, sym("instanceattr")) ? 2 : 0;
    } else if (t == "rgba") {
        *kind = 4;
    } else if (t == "onoff") {
        *kind = 1;
    } else if (t == "enum") {
        *kind = 5, f = 0x8;
    } else if (t == "enumindex") {
        *kind = 5, f = 0x9;
    } else if (t == "font") {
        *kind = 5, f = 0xa;
        // These bits add to the base 0xa: with both properties present the flags are 0x3a.
        if (has("nofontpanel"))
            f |= 0x10;
        if (has("clearitem"))
            f |= 0x20;
        // Unlike the two properties above, this is an attribute of the object itself, not of the
        // attribute being shown.
        if (object_attr_getlong(first, sym("fontpanel_isfixedwidth")))
            f |= 0x80;
    } else if (t == "fontsize") {
        *kind = 2, f = 0x800;
    } else if (t == "text_onesymbol") {
        *kind = 2, f = 0x1;
    } else if (!t.empty() && t.find("fileclear") != std::string::npos) {
        *kind = 2, f = 0x10009;
        // Any "fileclear" type also contains "file", so this branch has to stand before the next
        // one or it would never be reached.
        row->fileeditortype = type;
    } else if (!t.empty() && (t.find("file") != std::string::npos ||
                              t.find("patcher") != std::string::npos ||
                              t.find("application") != std::string::npos)) {
        *kind = 2, f = 0x19;
        // The full type is remembered, since the match is by part of the name and
        // inspector_getcellfiletypes must still tell "file" from "filefolder".
        row->fileeditortype = type;
    } else if (t == "text_large") {
        *kind = 2, f = 0x48;
    } else if (t == "text_large_stringobject") {
        *kind = 2, f = 0x4448;
    } else if (t == "time") {
        *kind = 2, f = 0x80;
    } else if (t == "filtertext") {
        *kind = 2, f = 0x2000;
    } else if (t == "pitch") {
        *kind = 2, f = 0x8000;
    } else if (t == "style") {
        *kind = 5, f = 0x48;
    } else if (t == "text_large_onesymbol") {
        *kind = 2, f = 0x49;
    } else if (t == "scanbutton") {
        *kind = 2, f = 0x20408;
    } else {
        *kind = 2;
        // Unknown and empty types end here as text; only numeric kinds 1 and 2 replace the
        // incoming flags.
        const qlong numeric = object_attr_numeric(first, name);
        if (numeric == 1)
            f = 0x200;
        else if (numeric == 2)
            f = 0x100;
    }
    // Added after the chain, because most branches assign the flags afresh: a disabled "enum" ends
    // as 0x8 | 0x1000 = 0x1008.
    if (object_attr_getdisabled(first, name))
        f |= 0x1000;
    if (flags)
        *flags = f;
}

void jinspector_cells_methods(qorclass *c) {
    // The functions are cast to a common method type, so the compiler does not compare their
    // parameters with what callers pass; a changed signature has to be matched at the calling side
    // by hand.
    const struct {
        const char *name;
        method m;
    } cant[] = {
        {"getcelltext", qor::as_method(inspector_getcelltext)},
        {"getcelltextlength", qor::as_method(inspector_getcelltextlength)},
        {"getcellvalue", qor::as_method(inspector_getcellvalue)},
        {"getcellmenu", qor::as_method(inspector_getcellmenu)},
        {"getcellunits", qor::as_method(inspector_getcellunits)},
        {"setcellunits", qor::as_method(inspector_setcellunits)},
        {"getcellunitsyms", qor::as_method(inspector_getcellunitsyms)},
        {"getcellfiletypes", qor::as_method(inspector_getcellfiletypes)},
        {"getcelldescription", qor::as_method(inspector_getcelldescription)},
        {"getcellcolor", qor::as_method(inspector_getcellcolor)},
        {"getcellfilterval", qor::as_method(inspector_getcellfilterval)},
        {"getcellindentlevel", qor::as_method(inspector_getcellindentlevel)},
        {"name_rowcomponent", qor::as_method(inspector_name_rowcomponent)},
        {"name_textcolor", qor::as_method(inspector_name_textcolor)},
        {"name_textstyle", qor::as_method(inspector_name_textstyle)},
        {"value_textcolor", qor::as_method(inspector_value_textcolor)},
        {"value_rowcomponent", qor::as_method(jinspector_value_rowcomponent)},
        {"doubleclick", qor::as_method(inspector_doubleclick)},
        {"sortdata", qor::as_method(inspector_sortdata)},
        {"name_sort", qor::as_method(jinspector_name_sort)},
        {"columnheaderclue", qor::as_method(inspector_columnheaderclue)},
        {"cell_clue", qor::as_method(inspector_cell_clue)},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
}
