/*
** dataview/table/jdataview_rows.cpp
** Sections and their rows. Every row change ends with one
** "numrowschanged" to the components, also when nothing was there to
** change: a component recounts, which is harmless.
*/
#include "dataview/table/jdataview_internal.h"

#include "core/utilities/c_edge.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cassert>
#include <cstring>

namespace qor {

// The section must already be out of the data view's list, or never have been in it, because
// nothing is unlinked here. Rows may be null, which lets jdataview_newsection clean up after a
// failed indexmap_new. The data and icon pointers are left alone.
void jdataview_freesection(t_jdataview_section *section) {
    if (section->rows)
        object_free(section->rows);
    sysmem_freeptr(section);
}

} // namespace qor

namespace {

void rows_changed(t_jdataview *dv) { qor::jdataview_notify(dv, gensym("numrowschanged"), nullptr); }

// The functions that take no section work on this one. It is null when the list is empty, and owns
// then turns it away.
t_jdataview_section *first_section(t_jdataview *dv) {
    return static_cast<t_jdataview_section *>(linklist_getindex(dv->sections, 0));
}

// The section when it is one of this data view's.
bool owns(t_jdataview *dv, t_jdataview_section *section) {
    // The section is looked up by its address and not read, so callers test this before they touch
    // any of its fields.
    return section && linklist_objptr2index(dv->sections, section) >= 0;
}

qlong section_count(t_jdataview *dv) { return linklist_getsize(dv->sections); }

t_jdataview_section *nth(t_jdataview *dv, qlong n) {
    return static_cast<t_jdataview_section *>(linklist_getindex(dv->sections, n));
}

} // namespace

extern "C" {

t_jdataview_section *jdataview_newsection(t_jdataview *dv, const char *name, void *data,
                                          t_jsurface *icon, char open, char headervisible) {
    if (!dv)
        return nullptr;
    // Cleared memory leaves every field not set below at zero.
    auto *s = static_cast<t_jdataview_section *>(sysmem_newptrclear(sizeof(t_jdataview_section)));
    if (!s)
        return nullptr;
    // A null name is stored as the empty symbol, so a section's name is not null.
    s->name = gensym(name ? name : "");
    s->data = data;
    s->icon = icon;
    s->open = open ? 1 : 0;
    s->headervisible = headervisible ? 1 : 0;
    s->rows = indexmap_new();
    // linklist_append gives the new index, or a negative number on failure. In both failing cases
    // the list doesn't hold the section, so it can be freed directly. A new section has no rows,
    // and no "numrowschanged" is sent.
    if (!s->rows || linklist_append(dv->sections, s) < 0) {
        qor::jdataview_freesection(s);
        return nullptr;
    }
    return s;
}

qlong jdataview_numsections(t_jdataview *dv) { return dv ? section_count(dv) : 0; }

// Sections count from 0: with three of them, 0 to 2 are valid and 3 gives null.
t_jdataview_section *jdataview_getnthsection(t_jdataview *dv, qlong n) {
    return dv && n >= 0 && n < section_count(dv) ? nth(dv, n) : nullptr;
}

symbol *jdataview_section_getname(t_jdataview *, t_jdataview_section *section) {
    return section ? section->name : nullptr;
}

t_jsurface *jdataview_section_geticon(t_jdataview *, t_jdataview_section *section) {
    return section ? section->icon : nullptr;
}

char jdataview_section_isopen(t_jdataview *, t_jdataview_section *section) {
    return section ? section->open : 0;
}

// The selection outlives the move of row positions: remembered, then
// selected again row by row.
void jdataview_section_setopen(t_jdataview *dv, t_jdataview_section *section, qlong open) {
    // The value is brought to 0 or 1 before comparing, so passing 5 for an open section counts as
    // no change and sends nothing.
    if (!dv || !owns(dv, section) || section->open == (open ? 1 : 0))
        return;
    qor::DataViewTarget *first = qor::jdataview_firstcomponent(dv);
    std::vector<t_rowref> selected;
    // The selection must be read before the flag changes, while the component still shows the old
    // row positions.
    if (first)
        qor::edge([&] { selected = first->selectedRows(); });
    section->open = open ? 1 : 0;
    rows_changed(dv);
    // The notification runs component code, so the first component is asked for again and used
    // only if it is still the same one.
    if (first && !selected.empty() && qor::jdataview_firstcomponent(dv) == first) {
        first->deselectAll();
        // The 0 keeps the rows selected so far, so the selection builds up. jdataview_selectrow
        // skips rows in closed sections: if the two selected rows belong to the section just
        // closed, both calls return early and nothing stays selected.
        for (t_rowref row : selected)
            jdataview_selectrow(dv, row, 0);
    }
}

char jdataview_section_headervisible(t_jdataview *, t_jdataview_section *section) {
    return section ? section->headervisible : 0;
}

void jdataview_section_setheadervisible(t_jdataview *, t_jdataview_section *section,
                                        qlong visible) {
    if (section)
        section->headervisible = visible ? 1 : 0;
}

// On success the caller owns the block and must free it. Without memory, *flags is left as it was.
void jdataview_getsectionopenness(t_jdataview *dv, char **flags) {
    if (!dv || !flags)
        return;
    const qlong n = section_count(dv);
    // One byte for each section and a zero at the end: open, closed, open gives 1, 0, 1, 0. A
    // closed section is also 0, so the end can't be found by searching for the zero; use
    // jdataview_numsections. The extra byte also keeps the size above zero when there are no
    // sections.
    auto *out = static_cast<char *>(sysmem_newptrclear(n + 1));
    if (!out)
        return;
    for (qlong i = 0; i < n; ++i)
        out[i] = nth(dv, i)->open;
    *flags = out;
}

// The flags must hold a byte for each section there is now, in list order, as no length is passed.
// An array from jdataview_getsectionopenness therefore fits only while no section has been added.
// Each section that really changes sends its own notification.
void jdataview_setsectionopenness(t_jdataview *dv, const char *flags) {
    if (!dv || !flags)
        return;
    for (qlong i = 0; i < section_count(dv); ++i)
        jdataview_section_setopen(dv, nth(dv, i), flags[i]);
}

void jdataview_scrolltotop(t_jdataview *dv) {
    if (dv)
        jdataview_scrolltosection(dv, first_section(dv));
}

void jdataview_scrolltosection(t_jdataview *dv, t_jdataview_section *section) {
    if (!dv || !owns(dv, section))
        return;
    qor::jdataview_eachcomponent(
        dv, [section](qor::DataViewTarget *c) { c->scrollToSection(section); });
}

void jdataview_addrowtosection(t_jdataview *dv, t_jdataview_section *section, t_rowref row) {
    jdataview_addrowstosection(dv, section, 1, &row);
}

void jdataview_addrow(t_jdataview *dv, t_rowref row) {
    if (dv)
        jdataview_addrowstosection(dv, first_section(dv), 1, &row);
}

// A count of 0 is valid even with null rows, and still notifies. The rows are added on the main
// thread only, where jdataview_row2id reads them.
void jdataview_addrowstosection(t_jdataview *dv, t_jdataview_section *section, qlong count,
                                t_rowref *rows) {
    if (!dv || !owns(dv, section) || count < 0 || (count > 0 && !rows))
        return;
    assert(qor::jdataview_onmainthread());
    // The first failed append ends the loop, and what was added before it stays. If the third of
    // five rows fails, two are kept and the single notification still goes out.
    for (qlong i = 0; i < count; ++i)
        if (indexmap_append(section->rows, rows[i]) != QERR_NONE)
            break;
    rows_changed(dv);
}

void jdataview_addrows(t_jdataview *dv, qlong count, t_rowref *rows) {
    if (dv)
        jdataview_addrowstosection(dv, first_section(dv), count, rows);
}

// The index counts within this section, not over the whole table.
void jdataview_insertrowinsection(t_jdataview *dv, t_jdataview_section *section, qlong index,
                                  t_rowref row) {
    if (!dv || !owns(dv, section))
        return;
    indexmap_insert(section->rows, index, row);
    rows_changed(dv);
}

void jdataview_insertrow(t_jdataview *dv, qlong index, t_rowref row) {
    if (dv)
        jdataview_insertrowinsection(dv, first_section(dv), index, row);
}

void jdataview_deleterowfromsection(t_jdataview *dv, t_jdataview_section *section, t_rowref row) {
    if (!dv || !owns(dv, section))
        return;
    indexmap_delete(section->rows, row);
    rows_changed(dv);
}

// Only the first section is searched. For a row elsewhere, take the section from jdataview_row2id
// and call jdataview_deleterowfromsection.
void jdataview_deleterow(t_jdataview *dv, t_rowref row) {
    if (dv)
        jdataview_deleterowfromsection(dv, first_section(dv), row);
}

void jdataview_deleterowsfromsection(t_jdataview *dv, t_jdataview_section *section, qlong count,
                                     t_rowref *rows) {
    if (!dv || !owns(dv, section) || count < 0 || (count > 0 && !rows))
        return;
    // The rows go in one call, so a large deletion costs the components one recount instead of one
    // for each row.
    indexmap_delete_multi(section->rows, count, rows);
    rows_changed(dv);
}

void jdataview_deleterows(t_jdataview *dv, qlong count, t_rowref *rows) {
    if (dv)
        jdataview_deleterowsfromsection(dv, first_section(dv), count, rows);
}

// The first section survives, emptied, because the functions without a section argument need it.
// Pointers to the other sections are invalid afterwards.
void jdataview_clear(t_jdataview *dv) {
    if (!dv)
        return;
    // Sections go from the end, so the indexes of those before them don't shift: with three, index
    // 2 goes, then 1. The pointer is fetched before the unlinking, since linklist_chuckindex takes
    // the entry out without freeing it.
    while (section_count(dv) > 1) {
        t_jdataview_section *s = nth(dv, section_count(dv) - 1);
        linklist_chuckindex(dv->sections, section_count(dv) - 1);
        qor::jdataview_freesection(s);
    }
    indexmap_clear(first_section(dv)->rows);
    rows_changed(dv);
}

// Rows in closed sections count too, so this can exceed the number on display.
qlong jdataview_getnumrows(t_jdataview *dv) {
    if (!dv)
        return 0;
    qlong total = 0;
    for (qlong i = 0; i < section_count(dv); ++i)
        total += indexmap_getsize(nth(dv, i)->rows);
    return total;
}

qlong jdataview_section_getnumrows(t_jdataview *dv, t_jdataview_section *section) {
    return dv && owns(dv, section) ? indexmap_getsize(section->rows) : 0;
}

// The index is the row's place within its own section. With sections of 10 and 5 rows, the third
// row of the second gives 2, not 12, so it means nothing without the section returned beside it.
qlong jdataview_row2id(t_jdataview *dv, t_rowref row, t_jdataview_section **section) {
    if (!dv)
        return -1;
    assert(qor::jdataview_onmainthread());
    for (qlong i = 0; i < section_count(dv); ++i) {
        t_jdataview_section *s = nth(dv, i);
        qlong index = -1;
        if (indexmap_indexfromdata(s->rows, row, &index) == QERR_NONE) {
            if (section)
                *section = s;
            return index;
        }
    }
    // A missing row still yields a section, which callers pass on in their cell descriptions.
    // Whether the row was found shows only in the return value.
    if (section)
        *section = first_section(dv);
    return -1;
}

// This reverses jdataview_row2id and needs the same pair of section and index. A section of
// another data view gives null.
t_rowref jdataview_id2row(t_jdataview *dv, t_jdataview_section *section, qlong index) {
    assert(qor::jdataview_onmainthread());
    return dv && owns(dv, section) ? indexmap_datafromindex(section->rows, index) : nullptr;
}

void jdataview_showrow(t_jdataview *dv, t_rowref row) {
    // The row reference itself is the message's data here, not a t_celldesc as in the row and cell
    // messages.
    if (dv)
        qor::jdataview_notify(dv, gensym("showrow"), row);
}

} // extern "C"
