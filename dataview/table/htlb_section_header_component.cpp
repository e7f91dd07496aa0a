/*
** dataview/table/htlb_section_header_component.cpp
** Painting and pressing a section's header row.
*/
#include "dataview/table/htlb_section_header_component.h"

#include "dataview/table/hierarchical_table_list_box.h"
#include "graphics/lookandfeel/system_font.h"

// Draws a section's header row and turns presses on it into opening, closing or changing the row
// limit. It sits in the first visible column's cell but widens itself to the whole table. Painting
// asks the model for the current state each time and records where the more-or-less label starts,
// which mouseDown later uses to recognise a press on it. State changes go through the table, which
// updates the model and its own rows.
HTLBSectionHeaderComponent::HTLBSectionHeaderComponent(int row, HierarchicalTableListBox *owner,
                                                       HierarchicalTableListBoxModel *model, void *section,
                                                       bool selected)
    : row_(row), owner_(owner), model_(model), section_(section), selected_(selected) {}

// The toolkit sizes the component to one cell, and this stretches it to the table's width. setSize
// calls resized again, so the guard ends the recursion.
void HTLBSectionHeaderComponent::resized() {
    if (resizing_)
        return;
    const juce::ScopedValueSetter<bool> guard(resizing_, true);
    setSize(owner_->getWidth(), getHeight());
}

void HTLBSectionHeaderComponent::paint(juce::Graphics &g) {
    const int w = getWidth(), h = getHeight();
    const bool sel = model_->sectionHeaderIsSelectable(section_) && selected_;
    if (model_->sectionHeaderDrawsGradient(section_)) {
        g.setGradientFill(juce::ColourGradient(
            model_->getSectionItemBackgroundColour(section_, 1, false).brighter(0.1f), 0, 0,
            model_->getSectionItemBackgroundColour(section_, 2, false).darker(0.1f), 0, float(h), false));
        g.fillRect(0, 0, w, h);
    } else {
        g.fillAll(model_->getSectionHeaderBackgroundColour(section_, sel));
    }
    bool top = false, bottom = false;
    model_->getSectionHeaderOutline(top, bottom);
    if (top || bottom) {
        g.setColour(model_->getSectionHeaderOutlineColour(section_, sel));
        if (top)
            g.fillRect(0, 0, w, 1);
        if (bottom)
            g.fillRect(0, h - 1, w, 1);
    }
    const juce::Colour text = model_->getSectionHeaderTextColour(section_, selected_);
    const float c = h / 2.0f;
    juce::Path triangle;
    // An open section gets a triangle pointing down, a closed one a triangle pointing right, both
    // centred on the row's height.
    if (model_->isSectionOpen(section_))
        triangle.addTriangle(9, c - 4, 13.5f, c + 4, 18, c - 4);
    else
        triangle.addTriangle(10, c - 4.5f, 17, c, 10, c + 4.5f);
    g.setColour(text);
    g.fillPath(triangle);
    g.setFont(qor::system_font(15.0f, true));
    int x = 26;
    const juce::Image icon = model_->getSectionHeaderIcon(section_);
    if (icon.isValid()) {
        g.drawImage(icon, juce::Rectangle<float>(26, 2, float(h - 4), float(h - 4)));
        // The icon is a square of h - 4 starting at 26, so this leaves a gap of 10: in a row 20
        // high it ends at 42 and the name starts at 52.
        x = h + 32;
    }
    if (w - x > 0)
        g.drawText(model_->getSectionHeaderName(section_), x, 0, w - x, h - 1, juce::Justification::centredLeft,
                   true);
    if (model_->isSectionOpen(section_) && model_->sectionShowsMoreOrLess(section_)) {
        const juce::String more = model_->getSectionHeaderShowMoreText(section_);
        // Aligns the label to the right with a margin of 5: a width of 300 and a text of 80 start
        // it at 215.
        showMoreLeft_ = w - 5 - g.getCurrentFont().getStringWidth(more);
        g.drawText(more, showMoreLeft_, 0, w - showMoreLeft_, h, juce::Justification::centredLeft, true);
    }
}

// The triangle's area is tested first, so a press there opens or closes the section even if the
// label reaches that far left.
void HTLBSectionHeaderComponent::mouseDown(const juce::MouseEvent &e) {
    if (e.x <= triangleRight)
        owner_->toggleHeaderOpen(section_);
    else if (model_->sectionShowsMoreOrLess(section_) && e.x > showMoreLeft_)
        owner_->toggleMoreOrLess(section_);
}

void HTLBSectionHeaderComponent::mouseDoubleClick(const juce::MouseEvent &) { owner_->toggleHeaderOpen(section_); }
