/*
** dataview/table/data_table_component.cpp
** The cell component base: its place in the table, pointer reports,
** the separator line, the arrow mark and where cell menus open.
*/
#include "dataview/table/cells/data_table_component.h"

#include "dataview/table/data_view_component.h"
#include "graphics/lookandfeel/theme_colour.h"

#include "qor/symbol.h"

namespace {
// Gives the cells their section, row and column and passes pointer moves and clicks to the table
// with that place. Placing a cell calls the derived setState, which reads the value for the new
// place. The table is reached through liveOwner at each use, because it may be gone before the
// cell. The remaining helpers time a label's disappearance and work out the arrows and the menu
// position.
constexpr juce::uint32 kLabelGuardMs = 50;
}

void DataTableMouseListener::mouseEnter(const juce::MouseEvent &e) {
    // The cell gets its own events directly, so only those of its children are passed on, moved
    // into the cell's coordinates. Without the test the cell's own would be reported twice.
    if (e.eventComponent != cell_)
        cell_->mouseEnter(e.getEventRelativeTo(cell_));
}

void DataTableMouseListener::mouseExit(const juce::MouseEvent &e) {
    if (e.eventComponent != cell_)
        cell_->mouseExit(e.getEventRelativeTo(cell_));
}

DataTableComponent::DataTableComponent(DataViewComponent &owner, qlong flags, symbol *name)
    : owner_(owner), flags_(juce::uint32(flags & 0xffffffff)),
      mouseListener_(std::make_unique<DataTableMouseListener>(this)),
      labelGoneTime_(juce::Time::getApproximateMillisecondCounter()), name_(name ? name : gensym("")),
      ownerAlive_(&owner) {
    // True includes nested children, so the pointer over a button or label inside still counts as
    // over the cell.
    addMouseListener(mouseListener_.get(), true);
}

DataTableComponent::~DataTableComponent() { removeMouseListener(mouseListener_.get()); }

DataViewComponent *DataTableComponent::liveOwner() const {
    // The reference alone cannot tell whether the table still exists, so callers test this result
    // and ask again after each call that may close the table.
    return ownerAlive_ != nullptr ? &owner_ : nullptr;
}

void DataTableComponent::setSectionRowAndColumn(void *section, int row, int column) {
    // The same cell refreshed while the user edits it (the table lays its
    // columns out again as text is typed) keeps the edit open.
    if (section == section_ && row == row_ && column == column_ && isEditing())
        return;
    section_ = section;
    row_ = row;
    column_ = column;
    setState();
}

void DataTableComponent::notifyClicked() {
    if (DataViewComponent *o = liveOwner())
        o->notifySectionCellClicked(section_, row_, column_);
}

void DataTableComponent::notifyContextualClicked() {
    if (DataViewComponent *o = liveOwner())
        o->notifySectionCellContextualClicked(section_, row_, column_);
}

void DataTableComponent::mouseEnter(const juce::MouseEvent &e) {
    if (DataViewComponent *o = liveOwner())
        o->mouseEnteredSectionCell(section_, row_, column_, e);
}

void DataTableComponent::mouseExit(const juce::MouseEvent &e) {
    if (DataViewComponent *o = liveOwner())
        o->mouseExitedSectionCell(section_, row_, column_, e);
}

void DataTableComponent::paint(juce::Graphics &g) {
    if (DataViewComponent *o = liveOwner(); o && o->shouldDrawBottomLine())
        g.fillRect(0, getHeight() - 1, getWidth(), 1);
}

void DataTableComponent::labelWentAway() { labelGoneTime_ = juce::Time::getApproximateMillisecondCounter(); }

bool DataTableComponent::labelJustWentAway() const {
    // The unsigned difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. The time starts at construction, so this is also true for a new cell's first 50 ms.
    return juce::Time::getApproximateMillisecondCounter() - labelGoneTime_ < kLabelGuardMs;
}

void DataTableComponent::drawArrows(juce::Graphics &g, int x, bool) {
    const float h = float(getHeight()), m = h / 2, fx = float(x);
    g.setColour(qor::theme_colour("qorwindow_posttext"));
    juce::Path up, down;
    // At a height of 20 the marks are 5.2 wide: the upper has its base at 8 and tip at 4, the
    // lower its base at 12 and tip at 16.
    up.addTriangle(fx, m - 0.1f * h, fx + 0.26f * h, m - 0.1f * h, fx + 0.13f * h, m - 0.3f * h);
    down.addTriangle(fx, m + 0.1f * h, fx + 0.26f * h, m + 0.1f * h, fx + 0.13f * h, m + 0.3f * h);
    g.fillPath(up);
    g.fillPath(down);
}

void DataTableComponent::calculateScreenRect(juce::Rectangle<int> &rect, int selectedIndex, int xOffset,
                                             int fontHeight, int extra) {
    // With no item selected the rectangle is left as it came.
    if (selectedIndex == -1)
        return;
    int idealWidth = 0, itemHeight = 0;
    // The text is a placeholder, as only the item height is used.
    juce::LookAndFeel::getDefaultLookAndFeel().getIdealPopupMenuItemSize("Foo", false, int(1.6 * fontHeight), idealWidth, itemHeight);
    rect.setX(rect.getX() + xOffset);
    // Moves the menu up so that the selected item lies over the cell. With index 2, items 20 high,
    // a font height of 12 and extra 1, it moves by -40 - 8 = -48.
    rect.setY(rect.getY() + int(-selectedIndex * itemHeight - (fontHeight * 0.5 * extra + 2)));
    rect.setHeight(1);
}
