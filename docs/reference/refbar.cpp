/*
** docs/reference/refbar.cpp
** The reference bar's list model: sections are categories, rows their
** visible items; rows striped in the interface colours, headers with a
** line, a triangle and the label; a selection handed back to the box.
*/
#include "docs/reference/refbar.h"

#include "graphics/lookandfeel/qor_look_and_feel.h"
#include "styles/colors/jcolor_juce.h"

#include "qor/help.h"
#include "qor/jdrag.h"
#include "qor/symbol.h"

namespace {

// Adapts the box's category records to a sectioned list. A section handle is a raw _catinfo
// pointer that getSectionAtIndex takes from the box and category() casts back, so the records must
// outlive the list's use of them. Open and show-all states are written straight into the record,
// and nothing is copied into the model. Rows become items through qor::refbar_item_at, for text,
// painting and drags alike, while a selection goes to qor::refbar_select.
_catinfo *category(void *section) { return static_cast<_catinfo *>(section); }

// Looks the name up on each call and caches nothing, so painting uses whatever colour the lookup
// gives at that moment.
juce::Colour colour(const char *name) {
    juce::Colour c;
    jcolor_getjucecolor(gensym(name), c);
    return c;
}

// The header's label needs room right of the triangle.
constexpr int kLabelLeft = 26;
// One more than kLabelLeft: at width 27 the label gets 27 - 26 = 1 pixel, and at 26 it would get
// none.
constexpr int kLabelMinWidth = 27;

} // namespace

refbar::refbar(_refbar *box) : box_(box) {}

refbar::~refbar() = default;

int refbar::getNumSections() { return int(box_->categorycount); }

// An index out of range gives null. category() passes null on unchecked, so a caller must test the
// handle before using it with the methods that read the record.
void *refbar::getSectionAtIndex(int index) {
    return index >= 0 && index < box_->categorycount ? box_->categories[index] : nullptr;
}

bool refbar::isSectionOpen(void *section) { return category(section)->open != 0; }

void refbar::sectionSetOpen(void *section, bool open) { category(section)->open = open ? 1 : 0; }

bool refbar::sectionShowsAll(void *section) { return category(section)->showsall != 0; }

void refbar::sectionSetShowsAll(void *section, bool all) { category(section)->showsall = all ? 1 : 0; }

// A category with no visible items loses its header as well as its rows, so no empty section is
// drawn.
bool refbar::isSectionHeaderVisible(void *section) { return category(section)->visiblecount > 0; }

int refbar::getNumRowsForSection(void *section) { return int(category(section)->visiblecount); }

juce::String refbar::getSectionHeaderName(void *section) {
    return juce::String::fromUTF8(category(section)->label->name);
}

int refbar::getSectionDefaultShowingItemCount(void *) { return 150; }

bool refbar::getSectionHeaderShowItemCount(void *) { return false; }

juce::Font refbar::getSectionHeaderFont(void *) {
    return juce::Font(juce::String::fromUTF8(systemfontsym()->name), 14.0f, juce::Font::bold);
}

void refbar::getSectionItem(void *section, int row, juce::Image &, juce::Image *, juce::String &name,
                            juce::String &description) {
    // Without an item the outputs stay as the caller set them; paintSectionRowItem then draws a
    // striped row with no text. The two images are not written in either case.
    _objectinfo *item = qor::refbar_item_at(category(section), row);
    if (!item)
        return;
    name = juce::String::fromUTF8((item->displayname ? item->displayname : item->name)->name);
    if (item->digest)
        description = juce::String::fromUTF8(item->digest->name);
}

void refbar::sectionItemClicked(void *, int, const juce::MouseEvent &) {}

// Every item of a bar carries the namespace of a reference window that
// shows a namespace other than "box": a double-click opens nothing.
void refbar::sectionItemDoubleClicked(void *, int, const juce::MouseEvent &) {}

void refbar::selectedRowsChangedInSection(void *section, int row) {
    if (section)
        qor::refbar_select(box_, category(section), row);
}

bool refbar::paintSectionRowItem(void *section, int row, juce::Graphics &g, int width, int height,
                                 bool selected) {
    juce::Image icon, second;
    juce::String name, description;
    getSectionItem(section, row, icon, &second, name, description);
    const bool odd = (row & 1) != 0;
    // Selection wins over striping. Otherwise row 0 takes "refbar_stripe2", row 1
    // "inspector_background", and so on by turns.
    g.setColour(colour(selected ? "inspector_selectedrow" : odd ? "inspector_background" : "refbar_stripe2"));
    g.fillRect(0, 0, width, height);
    QorLookAndFeel::paintRowItem(g, width, height, selected, odd, getSectionItemFont(section, row), icon,
                                 juce::Image(), name, description, true);
    return true;
}

bool refbar::paintSectionHeader(void *section, juce::Graphics &g, int width, int height, bool selected) {
    g.setColour(colour("inspector_header_background"));
    g.fillRect(0, 0, width, height);
    g.setColour(colour("inspector_headerline"));
    // Drawn after the background fill, which would otherwise cover this one-pixel line at the top
    // edge.
    g.fillRect(0, 0, width, 1);
    drawDisclosureTriangle(section, g, width, height, isSectionOpen(section), selected, false);
    if (width >= kLabelMinWidth) {
        g.setFont(getSectionHeaderFont(section));
        g.setColour(colour("qorwindow_posttext"));
        g.drawText(getSectionHeaderName(section), kLabelLeft, 0, width - kLabelLeft, height - 1,
                   juce::Justification::centredLeft, true);
    }
    return true;
}

juce::Colour refbar::getSectionHeaderBackgroundColour(void *, bool) { return colour("refbar_headerline"); }

juce::Colour refbar::getSectionHeaderTextColour(void *, bool) { return colour("qorwindow_posttext"); }

juce::Colour refbar::getSectionItemTextColour(void *, int, bool) { return colour("qorwindow_posttext"); }

int refbar::getRowHeight() { return 24; }

bool refbar::getSelectionIsCircular() { return false; }

bool refbar::getTopIsSelectable() { return false; }

// The drag carries the row's item record, whose "dragrole" a canvas
// matches and whose "getname" names the object the drop makes.
juce::var refbar::getSectionDragSourceDescription(void *section, const juce::SparseSet<int> &rows) {
    // One row is dragged even when several are selected: for rows 3, 4 and 7 it is row 3.
    const int row = rows.isEmpty() ? 0 : rows[0];
    _objectinfo *item = row < 0 ? nullptr : qor::refbar_item_at(category(section), row);
    _jdrag *drag = item ? jdrag_new() : nullptr;
    // An empty var is the usual JUCE list model answer for a row that cannot be dragged.
    if (!drag)
        return {};
    jdrag_addsource(drag, &item->ob, nullptr);
    const char *text = jdrag_tostring(drag);
    // The var carries a copy of the drag's text, not the jdrag pointer, so a drop target has to
    // find the drag from that string.
    return juce::var(juce::String::fromUTF8(text ? text : ""));
}
