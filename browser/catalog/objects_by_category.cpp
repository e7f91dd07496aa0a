/*
** browser/catalog/objects_by_category.cpp
** The objects-by-category list's model, and the row and header painting
** both category lists share.
*/
#include "browser/catalog/objects_by_category.h"

#include "graphics/lookandfeel/qor_look_and_feel.h"
#include "graphics/lookandfeel/system_font.h"
#include "graphics/surface/image_surface.h"

#include "qor/attr.h"
#include "qor/filekind.h"
#include "qor/jdrag.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <map>

namespace qor::catalog {

namespace {

// Adapts a box's categories to the sectioned list. Each section is the obc_category pointer that
// getSectionAtIndex hands out as a void pointer and the other methods cast back, so a section is
// good only while its category stays in the box. The open and show-all states live in the
// category, and setting either sends "countchanged" from the box. The painting functions take what
// they draw as arguments and do not know the box.
obc_category *category(void *section) { return static_cast<obc_category *>(section); }

symbol *sym(const char *text) { return gensym(text); }

} // namespace

// ---- painting shared by both lists ----

juce::String CategoryListPainting::headerText(symbol *name, int rows, bool showsall, bool counted) {
    // With counted set, 25 rows read "name (10 of 25)" until all are shown and "name (25)" after
    // that; 10 rows read "name (10)" in both states.
    juce::String text = juce::String::fromUTF8(name ? name->name : "");
    text << " (";
    // A category of 10 rows or fewer shows them all: "10 of 3" would
    // promise rows that are not there.
    if (!counted || showsall || rows <= kDefaultRows)
        text << rows;
    else
        text << kDefaultRows << juce::String::fromUTF8(str_tr(" of ")) << rows;
    return text << ")";
}

void CategoryListPainting::paintRow(juce::Graphics &g, int width, int height, bool selected, int row,
                                    const juce::Image &icon, _objectinfo *info) {
    // The selection colour wins over the shading of odd rows. A null info still gets its
    // background, with empty texts.
    g.setColour(selected ? juce::Colour(0xffb8d4f5) : row % 2 ? juce::Colour(0xfff3f3f3) : juce::Colours::white);
    const juce::String name = juce::String::fromUTF8(info && info->name ? info->name->name : "");
    symbol *digest = info ? objectinfo_digest(info) : nullptr;
    QorLookAndFeel::paintRowItem(g, width, height, selected, false, system_font(12.0f, false), icon, {},
                                 name, juce::String::fromUTF8(digest ? digest->name : ""), false);
}

void CategoryListPainting::paintHeader(juce::Graphics &g, int width, int height, const juce::String &text,
                                       bool hasrows, bool open, const juce::String &moretext) {
    QorLookAndFeel::paintSectionHeader(g, width, height, false, text, hasrows, open, system_font(12.0f, true),
                                       moretext, true);
}

// The returned reference stays good while more kinds are added, since a std::map does not move its
// elements and nothing is erased from this one.
const juce::Image &CategoryListPainting::kindIcon(symbol *kind) {
    static std::map<symbol *, juce::Image> icons;
    auto found = icons.find(kind);
    if (found != icons.end())
        return found->second;
    // A kind without an icon is stored as a null image, so the failed lookup is not repeated at
    // each paint.
    juce::Image image;
    if (t_jsurface *surface = filekind_nametoicon(kind)) {
        // The copy has pixels of its own, so the cached image does not depend on the surface
        // destroyed next.
        image = jgraphics_image_from_surface(surface).createCopy();
        jgraphics_surface_destroy(surface);
    }
    return icons.emplace(kind, image).first->second;
}

// ---- the model ----

int ObjectsByCategory::getNumSections() { return int(box_->state->categories.size()); }

// An index out of range gives null. info() accepts a null section, but the methods that read the
// category directly need a real one.
void *ObjectsByCategory::getSectionAtIndex(int index) {
    auto &all = box_->state->categories;
    return index >= 0 && size_t(index) < all.size() ? all[size_t(index)].get() : nullptr;
}

bool ObjectsByCategory::isSectionOpen(void *section) { return category(section)->open; }

// The state is stored before the notice goes out, so a client that asks for it in its handler sees
// the new value.
void ObjectsByCategory::sectionSetOpen(void *section, bool open) {
    category(section)->open = open;
    object_notify(box_, sym("countchanged"), nullptr);
}

bool ObjectsByCategory::sectionShowsAll(void *section) { return category(section)->showsall; }

void ObjectsByCategory::sectionSetShowsAll(void *section, bool all) {
    category(section)->showsall = all;
    object_notify(box_, sym("countchanged"), nullptr);
}

// A category without rows shows no header either, so it leaves no trace in the list until it has
// rows again.
bool ObjectsByCategory::isSectionHeaderVisible(void *section) { return !category(section)->infos.empty(); }

// The full number of rows, whatever showsall says; the limit of ten is given by
// getSectionDefaultShowingItemCount.
int ObjectsByCategory::getNumRowsForSection(void *section) { return int(category(section)->infos.size()); }

// False for 10 rows, true for 11: the same bound as in headerText, so just the categories that can
// read "10 of N" get the text that switches between more and less.
bool ObjectsByCategory::sectionShowsMoreOrLess(void *section) {
    const int rows = getNumRowsForSection(section);
    return CategoryListPainting::kDefaultRows != 0 && CategoryListPainting::kDefaultRows < rows;
}

juce::String ObjectsByCategory::getSectionHeaderName(void *section) {
    return juce::String::fromUTF8(category(section)->name->name);
}

// The one bounds check behind painting, clicks, selection and drags: a null section, a negative
// row or a row past the end gives null, which each caller tests for or passes on to paintRow.
_objectinfo *ObjectsByCategory::info(void *section, int row) const {
    if (!section || row < 0 || size_t(row) >= category(section)->infos.size())
        return nullptr;
    return category(section)->infos[size_t(row)];
}

void ObjectsByCategory::getSectionItem(void *section, int row, juce::Image &image, juce::Image *,
                                       juce::String &name, juce::String &description) {
    _objectinfo *i = info(section, row);
    image = CategoryListPainting::kindIcon(sym("object"));
    name = juce::String::fromUTF8(i && i->name ? i->name->name : "");
    symbol *digest = i ? objectinfo_digest(i) : nullptr;
    description = juce::String::fromUTF8(digest ? digest->name : "");
}

juce::Colour ObjectsByCategory::getSectionHeaderBackgroundColour(void *, bool) { return juce::Colour(0xffd8d8d8); }
juce::Colour ObjectsByCategory::getSectionHeaderTextColour(void *, bool) { return juce::Colour(0xff404040); }

bool ObjectsByCategory::paintSectionRowItem(void *section, int row, juce::Graphics &g, int width, int height,
                                            bool selected) {
    CategoryListPainting::paintRow(g, width, height, selected, row, CategoryListPainting::kindIcon(sym("object")),
                                   info(section, row));
    return true;
}

bool ObjectsByCategory::paintSectionHeader(void *section, juce::Graphics &g, int width, int height, bool) {
    obc_category *c = category(section);
    const int rows = int(c->infos.size());
    CategoryListPainting::paintHeader(
        g, width, height, CategoryListPainting::headerText(c->name, rows, c->showsall, true), rows > 0, c->open,
        sectionShowsMoreOrLess(section) ? getSectionHeaderShowMoreText(section) : juce::String());
    return true;
}

// A plain click sends nothing from here; the selection is reported by
// selectedRowsChangedInSection.
void ObjectsByCategory::sectionItemClicked(void *section, int row, const juce::MouseEvent &e) {
    _objectinfo *i = info(section, row);
    if (i && e.mods.isAltDown())
        object_notify(box_, sym("iconaltclicked"), i->name);
}

// The notice carries neither row nor name; the name last selected is in the box's "selectedname"
// attribute.
void ObjectsByCategory::sectionItemDoubleClicked(void *, int, const juce::MouseEvent &) {
    object_notify(box_, sym("action"), sym("makeone"));
}

// A row that is not there, such as -1, leaves the last selected name in place.
void ObjectsByCategory::selectedRowsChangedInSection(void *section, int row) {
    if (_objectinfo *i = info(section, row))
        object_attr_setsym(box_, sym("selectedname"), i->name);
}

// Drags one record only, that of the first row in the set, and hands it over as the drag's text
// form. An empty set or a missing row gives an empty var.
juce::var ObjectsByCategory::getSectionDragSourceDescription(void *section, const juce::SparseSet<int> &rows) {
    _objectinfo *i = rows.isEmpty() ? nullptr : info(section, rows[0]);
    if (!i)
        return {};
    _jdrag *drag = jdrag_new();
    if (!drag)
        return {};
    jdrag_addsource(drag, &i->ob, nullptr);
    const char *text = jdrag_tostring(drag);
    return juce::var(juce::String::fromUTF8(text ? text : ""));
}

} // namespace qor::catalog
