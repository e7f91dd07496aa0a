/*
** dataview/console/event_viewer_component.h
** The console rows of one viewer on screen: an irregular list box whose
** rows are as many lines high as their wrapped text, painted with badge,
** time stamp, name and text, striped on into the empty space below.
** Files dropped on it open as if dropped on the application.
*/
#pragma once

#include "dataview/console/irregular_list_box.h"
#include "dataview/console/qor_window_event_viewer_model.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor {

class EventViewerComponent : public juce::Component,
                             public IrregularListBoxModel,
                             public juce::FileDragAndDropTarget,
                             public juce::Timer {
public:
    explicit EventViewerComponent(QorWindowEventViewerModel &model);
    ~EventViewerComponent() override;

    void refresh();
    void scrollToEnd(bool useCachedCount);
    int getLineHeightForFontHeight() const;
    /* The model's font changed: the line height follows. */
    void fontChanged();
    IrregularListBox &getListBox() { return list_; }

    void paint(juce::Graphics &) override {}
    void resized() override;

    int getNumRows() override { return model_.getNumRows(); }
    int getLinesForRow(int row) override { return model_.getLinesForRow(row); }
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height,
                          bool selected) override;
    void paintBackground(juce::Graphics &g, int x, int y, int width, int height) override;
    void listBoxItemMouseMoved(int row, const juce::MouseEvent &e) override;
    void listBoxItemClicked(int row, const juce::MouseEvent &e) override {
        model_.rowClicked(row, e);
    }
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent &) override {
        model_.rowDoubleClicked(row);
    }
    void selectedRowsChanged(int) override { model_.selectionChanged(); }

    bool isInterestedInFileDrag(const juce::StringArray &) override { return true; }
    void fileDragEnter(const juce::StringArray &, int, int) override {}
    void fileDragMove(const juce::StringArray &, int, int) override {}
    void fileDragExit(const juce::StringArray &) override {}
    void filesDropped(const juce::StringArray &files, int, int) override {
        model_.openFiles(files);
    }

    void timerCallback() override;

    /* Time stamps are repainted this often while shown. */
    static constexpr int kTimeStampPeriodMs = 15000;

private:
    IrregularListBox list_;
    QorWindowEventViewerModel &model_;
    int hoverRow_ = -1;
    int hoverX_ = 0, hoverY_ = 0;
};

} // namespace qor
