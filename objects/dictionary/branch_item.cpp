/*
** objects/dictionary/branch_item.cpp
** A branch of the dictionary viewer: its label at 24 L + 6, a triangle
** pointing down while it is open and right while it is closed, and a
** click strictly inside the triangle's 20 pixels toggling it.
*/
#include "objects/dictionary/branch_item.h"

#include "objects/dictionary/dictionary_view_component.h"

BranchItem::BranchItem(const juce::String &label) : label_(label) { setDrawsInLeftMargin(true); }

int BranchItem::getItemHeight() const { return qor::dictview::kRowHeight; }

int BranchItem::triangleOffset() const { return 24 * (qor::dictview::level_of(*this) - 1); }

void BranchItem::paintItem(juce::Graphics &g, int width, int height) {
    using namespace qor::dictview;
    paint_row_background(*this, g, width, height);
    const float x = float(24 * level_of(*this) + 6);
    g.setColour(text_colour_of(*this));
    g.setFont(row_font(false));
    g.drawText(label_, juce::Rectangle<float>(x, 0, std::max(0.0f, float(width) - x), float(height)),
               juce::Justification::centredLeft, false);
}

void BranchItem::paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area, juce::Colour,
                                      bool) {
    using namespace qor::dictview;
    // With no indent the tree gives the button no room: the triangle is
    // placed by the row's level, not by the area.
    if (!area.isEmpty()) {
        juce::Graphics::ScopedSaveState keep(g);
        g.reduceClipRegion(area.getSmallestIntegerContainer());
        paint_row_background(*this, g, int(area.getRight()), kRowHeight);
    }
    const float h = float(triangleOffset());
    const float m = float(kRowHeight) / 2;
    juce::Path triangle;
    if (isOpen())
        triangle.addTriangle(9 + h, m - 4, 13.5f + h, m + 4, 18 + h, m - 4);
    else
        triangle.addTriangle(10 + h, m - 4.5f, 17 + h, m, 10 + h, m + 4.5f);
    g.setColour(text_colour_of(*this));
    g.fillPath(triangle);
}

void BranchItem::itemClicked(const juce::MouseEvent &e) {
    const int h = triangleOffset();
    if (e.x > h && e.x < h + 20)
        setOpen(!isOpen());
}
