/*
** dataview/table/table_header_caption_tracker.h
** Follows the pointer over a table's column header and shows, just above
** the column under it, a caption with the hint the client gives for that
** column, when the data view shows header captions and the hint is not
** the column's title. At most one caption is up at a time.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DataViewComponent;
class TableHeaderCaptionComponent;

class TableHeaderCaptionTracker : public juce::MouseListener, public juce::ComponentListener {
public:
    explicit TableHeaderCaptionTracker(DataViewComponent *owner);
    ~TableHeaderCaptionTracker() override;

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void componentBeingDeleted(juce::Component &component) override;

    void showCaption();
    void hideCaption();
    // The caption's screen bounds over the current column for the text.
    void determineCaptionPosition(juce::Rectangle<int> &bounds, const juce::String &text);

    int getColumn() const { return column; }
    TableHeaderCaptionComponent *getCaption() const { return caption.get(); }

private:
    juce::TableHeaderComponent *header() const;
    int columnAt(const juce::MouseEvent &e) const;

    DataViewComponent *owner;
    int column = 0;
    std::unique_ptr<TableHeaderCaptionComponent> caption;
};
