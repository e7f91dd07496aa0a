/*
** browser/catalog/query_list.cpp
** The query list's model over the shared categories and their marks.
*/
#include "browser/catalog/query_list.h"

#include "browser/catalog/objects_by_category.h"

#include "qor/attr.h"
#include "qor/jdrag.h"
#include "qor/message.h"
#include "qor/symbol.h"

namespace qor::catalog {

namespace {

// Lets a hierarchical list draw and edit the shared query categories. A section is a raw pointer
// to a category, handed out by getSectionAtIndex and cast back by each call that receives it. Rows
// count only the entries marked visible, so marked() turns a row into an entry for painting,
// selecting and dragging. Open and show-all flags live in the shared categories, not here; the
// model's own box is used to announce double clicks and to hold the selected name.
querylist_category *category(void *section) { return static_cast<querylist_category *>(section); }

symbol *sym(const char *text) { return gensym(text); }

// The abstraction kinds are drawn as patchers.
symbol *icon_kind(_objectinfo *e) {
    // A missing entry or one without a kind gets the "object" icon; "pfft_patcher" and
    // "poly_patcher" become "patcher".
    if (!e || !e->kind || e->kind == sym("pfft_patcher") || e->kind == sym("poly_patcher"))
        return sym(e && e->kind ? "patcher" : "object");
    return e->kind;
}

// The shared descriptor, emptied, with the entry as its only source.
_jdrag *drag_new(_objectinfo *e) {
    _jdrag *drag = e ? jdrag_new() : nullptr;
    if (drag)
        jdrag_addsource(drag, &e->ob, nullptr);
    return drag;
}

juce::var drag_of(_objectinfo *e) {
    _jdrag *drag = drag_new(e);
    if (!drag)
        return {};
    const char *text = jdrag_tostring(drag);
    return juce::var(juce::String::fromUTF8(text ? text : ""));
}

} // namespace

_objectinfo *QueryList::marked(void *section, int index) {
    if (!section || index < 0)
        return nullptr;
    // The index drops only on visible entries, since && skips the decrement for hidden ones. With
    // marks 1, 0, 1, index 1 falls to 0 at the first entry, passes over the second and returns the
    // third.
    for (_objectinfo *e : category(section)->entries)
        if (e->visible && index-- == 0)
            return e;
    return nullptr;
}

int QueryList::getNumSections() { return int(querylist_categories().size()); }

void *QueryList::getSectionAtIndex(int index) {
    auto &all = querylist_categories();
    // The pointer stays good only while the vector does not reallocate, which is why
    // querylist_init reserves its room first.
    return index >= 0 && size_t(index) < all.size() ? &all[size_t(index)] : nullptr;
}

bool QueryList::isSectionOpen(void *section) { return category(section)->open; }
void QueryList::sectionSetOpen(void *section, bool open) { category(section)->open = open; }
bool QueryList::sectionShowsAll(void *section) { return category(section)->showsall; }
void QueryList::sectionSetShowsAll(void *section, bool all) { category(section)->showsall = all; }
// The count comes from querylist_mark, so a category that has never been marked shows no header
// even when it has entries.
bool QueryList::isSectionHeaderVisible(void *section) { return category(section)->passed > 0; }
int QueryList::getNumRowsForSection(void *section) { return category(section)->passed; }
int QueryList::getSectionDefaultShowingItemCount(void *) { return CategoryListPainting::kDefaultRows; }
int QueryList::getRowHeight() { return CategoryListPainting::kRowHeight; }

bool QueryList::sectionShowsMoreOrLess(void *section) {
    // Strictly more rows than the default are needed: a category with exactly kDefaultRows has
    // nothing to unfold.
    return CategoryListPainting::kDefaultRows < getNumRowsForSection(section);
}

juce::String QueryList::getSectionHeaderName(void *section) {
    return juce::String::fromUTF8(category(section)->name->name);
}

void QueryList::getSectionItem(void *section, int row, juce::Image &image, juce::Image *, juce::String &name,
                               juce::String &description) {
    // A row past the marked entries gives null; the item then has the "object" icon and empty
    // texts.
    _objectinfo *e = marked(section, row);
    image = CategoryListPainting::kindIcon(icon_kind(e));
    name = juce::String::fromUTF8(e && e->name ? e->name->name : "");
    symbol *digest = e ? objectinfo_digest(e) : nullptr;
    description = juce::String::fromUTF8(digest ? digest->name : "");
}

bool QueryList::paintSectionRowItem(void *section, int row, juce::Graphics &g, int width, int height,
                                    bool selected) {
    _objectinfo *e = marked(section, row);
    CategoryListPainting::paintRow(g, width, height, selected, row, CategoryListPainting::kindIcon(icon_kind(e)), e);
    return true;
}

bool QueryList::paintSectionHeader(void *section, juce::Graphics &g, int width, int height, bool) {
    querylist_category *c = category(section);
    CategoryListPainting::paintHeader(
        g, width, height, CategoryListPainting::headerText(c->name, c->passed, true, false), true, c->open,
        sectionShowsMoreOrLess(section) ? getSectionHeaderShowMoreText(section) : juce::String());
    return true;
}

void QueryList::sectionItemDoubleClicked(void *section, int row, const juce::MouseEvent &) {
    if (_jdrag *drag = drag_new(marked(section, row)))
        object_notify(box_, sym("fakedrag"), drag);
}

void QueryList::selectedRowsChangedInSection(void *section, int row) {
    // A row without an entry leaves selectedname at its last value instead of clearing it.
    if (_objectinfo *e = marked(section, row))
        object_attr_setsym(box_, sym("selectedname"), e->name);
}

juce::var QueryList::getSectionDragSourceDescription(void *section, const juce::SparseSet<int> &rows) {
    // Only the first selected row is dragged; an empty selection gives a void var.
    return drag_of(rows.isEmpty() ? nullptr : marked(section, rows[0]));
}

} // namespace qor::catalog
