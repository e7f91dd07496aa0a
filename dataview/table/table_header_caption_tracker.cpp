/*
** dataview/table/table_header_caption_tracker.cpp
** The header caption tracker: which column the pointer is over, and the
** caption window placed centred above it.
*/
#include "dataview/table/table_header_caption_tracker.h"
#include "dataview/table/data_view_component.h"
#include "dataview/table/table_header_caption_component.h"

#include "qor/sysmem.h"

#include <cstring>

namespace {
// Shows a floating caption above the header column under the pointer and takes it down when the
// pointer moves on. The mouse callbacks turn a position into a column id, keep it in `column`, and
// call showCaption, which decides whether there is anything to show and where. An id of 0 means no
// column throughout. The owner is used even in the destructor, so it must outlive the tracker.
constexpr int kCaptionHeight = 26;
constexpr int kCaptionMargin = 7;
// A temporary window that ignores the mouse, with a drop shadow.
constexpr int kCaptionWindowFlags = juce::ComponentPeer::windowIsTemporary |
                                    juce::ComponentPeer::windowIgnoresMouseClicks |
                                    juce::ComponentPeer::windowHasDropShadow;
} // namespace

TableHeaderCaptionTracker::TableHeaderCaptionTracker(DataViewComponent *o) : owner(o) {
    if (juce::TableHeaderComponent *h = header()) {
        // True asks for events from the header's child components too, which is why columnAt
        // converts each position to the header's own coordinates.
        h->addMouseListener(this, true);
        h->addComponentListener(this);
    }
}

TableHeaderCaptionTracker::~TableHeaderCaptionTracker() {
    hideCaption();
    if (juce::TableHeaderComponent *h = header()) {
        h->removeMouseListener(this);
        h->removeComponentListener(this);
    }
}

juce::TableHeaderComponent *TableHeaderCaptionTracker::header() const {
    return owner && owner->getTable() ? &owner->getTable()->getHeader() : nullptr;
}

int TableHeaderCaptionTracker::columnAt(const juce::MouseEvent &e) const {
    juce::TableHeaderComponent *h = header();
    return h ? h->getColumnIdAtX(e.getEventRelativeTo(h).x) : 0;
}

void TableHeaderCaptionTracker::mouseEnter(const juce::MouseEvent &e) {
    column = columnAt(e);
    showCaption();
}

void TableHeaderCaptionTracker::mouseMove(const juce::MouseEvent &e) {
    const int id = columnAt(e);
    // Movement within one column ends here, so the caption is not rebuilt on every mouse event.
    if (id == column)
        return;
    // The old caption must go first, since showCaption can return early and would leave it
    // standing over the wrong column.
    if (column != 0)
        hideCaption();
    column = id;
    showCaption();
}

void TableHeaderCaptionTracker::mouseExit(const juce::MouseEvent &) {
    if (column == 0)
        return;
    column = 0;
    hideCaption();
}

void TableHeaderCaptionTracker::componentBeingDeleted(juce::Component &) { hideCaption(); }

void TableHeaderCaptionTracker::determineCaptionPosition(juce::Rectangle<int> &bounds, const juce::String &text) {
    juce::TableHeaderComponent *h = header();
    if (!h)
        return;
    // Counts visible columns only, as getColumnPosition expects.
    const int index = h->getIndexOfColumnId(column, true);
    const juce::Rectangle<int> cell = h->localAreaToGlobal(h->getColumnPosition(index));
    const int tw = TableHeaderCaptionComponent::captionFont().getStringWidth(text);
    // Centres the caption on the cell with its bottom edge at the cell's top. For a cell at x 100,
    // 80 wide, and a text 50 wide, x is 100 + 40 - 25 - 7 = 108 and the width 64, so both centres
    // fall at 140.
    bounds = juce::Rectangle<int>(cell.getX() + cell.getWidth() / 2 - tw / 2 - kCaptionMargin,
                                  cell.getY() - kCaptionHeight, tw + 2 * kCaptionMargin, kCaptionHeight);
}

void TableHeaderCaptionTracker::showCaption() {
    t_jdataview *dv = owner ? owner->dataView() : nullptr;
    juce::TableHeaderComponent *h = header();
    if (column == 0 || !dv || !h || !jdataview_getshowcolumnheadercaptions(dv))
        return;
    char *title = nullptr, *hint = nullptr;
    jdataview_getcolumnheaderclue(dv, jdataview_id2column(dv, column), &title, &hint);
    // The client's first answer is the hint.
    const char *text = title;
    if (!text)
        return;
    const juce::String caption_text = juce::String::fromUTF8(text);
    // A caption that only repeats the visible column name would tell the user nothing.
    if (caption_text == h->getColumnName(column))
        return;
    juce::Rectangle<int> bounds;
    determineCaptionPosition(bounds, caption_text);
    // Assigning to the unique_ptr destroys any caption still held, so mouseEnter need not hide one
    // first.
    caption = std::make_unique<TableHeaderCaptionComponent>(caption_text);
    caption->setBounds(bounds);
    caption->setVisible(true);
    caption->addToDesktop(kCaptionWindowFlags);
}

void TableHeaderCaptionTracker::hideCaption() {
    if (!caption)
        return;
    caption->removeFromDesktop();
    caption.reset();
}
