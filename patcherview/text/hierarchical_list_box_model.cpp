/*
** patcherview/text/hierarchical_list_box_model.cpp
** The answers of a sectioned list's model that its owner leaves alone.
*/
#include "patcherview/text/hierarchical_list_box_model.h"

#include "graphics/lookandfeel/qor_look_and_feel.h"
#include "graphics/lookandfeel/system_font.h"

#include "qor/translation.h"

// Gives the answers of a model with no sections, so one that overrides nothing makes an empty
// list. Once an override supplies sections, the list asks the paint calls first, and their false
// sends it on to the texts, fonts and colours given here. The setters store nothing, so open and
// show-all state lives in the overriding model, which must report back what it was told. Some
// defaults call other virtual methods, so overriding the row count or the header text colour also
// changes the answers built on them.
HierarchicalListBoxModel::~HierarchicalListBoxModel() = default;

int HierarchicalListBoxModel::getNumSections() { return 0; }
void *HierarchicalListBoxModel::getSectionAtIndex(int) { return nullptr; }
bool HierarchicalListBoxModel::sectionHeaderIsSelectable(void *) { return false; }
// Goes together with sectionSetOpen: if only one of them is overridden, each toggle sees a closed
// section, asks for it to open and finds it closed again.
bool HierarchicalListBoxModel::isSectionOpen(void *) { return false; }
void HierarchicalListBoxModel::sectionSetOpen(void *, bool) {}
bool HierarchicalListBoxModel::sectionShowsAll(void *) { return false; }
void HierarchicalListBoxModel::sectionSetShowsAll(void *, bool) {}
// A section left both closed and without a header counts 0 rows and so takes no place in the list.
bool HierarchicalListBoxModel::isSectionHeaderVisible(void *) { return false; }
void HierarchicalListBoxModel::topWasSelected() {}
int HierarchicalListBoxModel::getNumRowsForSection(void *) { return 0; }

bool HierarchicalListBoxModel::sectionShowsMoreOrLess(void *section) {
    // True only when the limit really cuts something: a limit of 20 is true for 50 rows and false
    // for 20, and a limit of 0 means none. The show-all state is not asked, so the label stays
    // after all rows are shown and can offer the way back.
    const int d = getSectionDefaultShowingItemCount(section);
    return d != 0 && d < getNumRowsForSection(section);
}

juce::String HierarchicalListBoxModel::getSectionHeaderName(void *) { return {}; }
// A section of 50 rows shows 20 until sectionShowsAll answers true; an override returning 0 lifts
// the limit.
int HierarchicalListBoxModel::getSectionDefaultShowingItemCount(void *) { return 20; }

juce::String HierarchicalListBoxModel::getSectionHeaderShowMoreText(void *section) {
    // The label names what a click will do, not the present state. The translation is read as
    // UTF-8 because it may hold characters outside ASCII.
    return juce::String::fromUTF8(str_tr(sectionShowsAll(section) ? "Show Less" : "Show More"));
}

bool HierarchicalListBoxModel::getSectionHeaderShowItemCount(void *) { return true; }
juce::Image HierarchicalListBoxModel::getSectionHeaderIcon(void *) { return {}; }
juce::Font HierarchicalListBoxModel::getSectionHeaderFont(void *) { return qor::system_font(13.0f, true); }

void HierarchicalListBoxModel::getSectionItem(void *, int, juce::Image &image, juce::Image *second,
                                              juce::String &name, juce::String &description) {
    // All outputs are cleared, so nothing the caller had in them survives; second may be null, as
    // it is when the list paints a row.
    image = {};
    if (second)
        *second = {};
    name = {};
    description = {};
}

juce::Font HierarchicalListBoxModel::getSectionItemFont(void *, int) { return qor::system_font(13.0f, false); }
void HierarchicalListBoxModel::sectionOpeningChanged(void *) {}
void HierarchicalListBoxModel::sectionShowingAllChanged(void *) {}
void HierarchicalListBoxModel::sectionItemSelected(void *, int) {}
void HierarchicalListBoxModel::sectionItemClicked(void *, int, const juce::MouseEvent &) {}
void HierarchicalListBoxModel::sectionItemDoubleClicked(void *, int, const juce::MouseEvent &) {}
void HierarchicalListBoxModel::sectionHeaderSelected(void *) {}
// False lets the list go on to its own toggling of the section; an override that returns true
// keeps the click for itself.
bool HierarchicalListBoxModel::sectionHeaderClicked(void *, const juce::MouseEvent &) { return false; }
bool HierarchicalListBoxModel::sectionHeaderDoubleClicked(void *, const juce::MouseEvent &) { return false; }
void HierarchicalListBoxModel::selectedRowsChangedInSection(void *, int) {}

bool HierarchicalListBoxModel::paintSectionRowItem(void *, int, juce::Graphics &, int, int, bool) {
    return false;
}

bool HierarchicalListBoxModel::paintSectionHeader(void *, juce::Graphics &, int, int, bool) {
    return false;
}

void HierarchicalListBoxModel::drawDisclosureTriangle(void *section, juce::Graphics &g, int, int height,
                                                      bool open, bool selected, bool) {
    // The colour comes through the virtual getter, so the triangle follows an override of the
    // header's text colour.
    QorLookAndFeel::drawDisclosureTriangle(g, getSectionHeaderTextColour(section, selected), height, open);
}

void HierarchicalListBoxModel::drawMoreOrLess(void *section, juce::Graphics &g, int width, int height) {
    const juce::String text = getSectionHeaderShowMoreText(section);
    // Measured in the font already set in g, which the list sets to the header's before this call.
    // At width 200 a text of 60 starts at 200 - 60 - 5 = 135 and leaves 5 pixels free at the right
    // edge.
    const int w = g.getCurrentFont().getStringWidth(text);
    g.drawText(text, width - w - 5, 0, w + 5, height, juce::Justification::centredLeft, true);
}

juce::Component *HierarchicalListBoxModel::refreshComponentForSectionRow(void *, int, bool,
                                                                        juce::Component *existing) {
    // The caller has given existing away, so an override that returns it must not delete it as
    // well.
    delete existing;
    return nullptr;
}

juce::Colour HierarchicalListBoxModel::getSectionHeaderBackgroundColour(void *, bool) {
    return juce::Colours::lightgrey;
}

juce::Colour HierarchicalListBoxModel::getSectionHeaderTextColour(void *, bool) {
    return juce::Colours::darkgrey;
}

juce::Colour HierarchicalListBoxModel::getSectionItemTextColour(void *, int, bool) {
    return juce::Colours::black;
}

juce::Colour HierarchicalListBoxModel::getSectionItemBackgroundColour(void *, int row, bool selected) {
    if (selected)
        return juce::Colours::lightblue;
    // The row counts within its section, so stripes begin again in each one: rows 0 and 2 are
    // whitesmoke, 1 and 3 white. Selection is tested first and hides the stripe.
    return row % 2 ? juce::Colours::white : juce::Colours::whitesmoke;
}

// The list asks for this in its constructor, so a model must be able to answer by then.
int HierarchicalListBoxModel::getRowHeight() { return 20; }
bool HierarchicalListBoxModel::otherKeyPressed(const juce::KeyPress &, int) { return false; }
void HierarchicalListBoxModel::deleteKeyPressed(void *, int) {}
void HierarchicalListBoxModel::returnKeyPressed(void *, int) {}
// Together with a top that is not selectable, this makes Down from the last row go on at the first
// row that takes the selection, instead of clearing it.
bool HierarchicalListBoxModel::getSelectionIsCircular() { return true; }
bool HierarchicalListBoxModel::getTopIsSelectable() { return false; }

juce::var HierarchicalListBoxModel::getSectionDragSourceDescription(void *, const juce::SparseSet<int> &) {
    return {};
}

void HierarchicalListBoxModel::paintBackground(juce::Graphics &, int, int, int, int) {}
