/*
** dataview/console/qor_window_event_viewer_model.h
** The console rows one viewer shows: those that pass its filters, each
** measured once and given the number of lines its text wraps to at the
** viewer's width. Colours come from the owner (the console viewer box) by
** message; clicks, hovering and selection go back to it. Main thread only.
*/
#pragma once

#include "dataview/console/postrow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>
#include <vector>

struct _qorwindow;

namespace qor {

class QorWindowEventViewerModel {
public:
    /* The owner answers "background", "textcolor", "name_textcolor",
       "selectionbg", "focused", "bgcolor", "fontname" and "fontsize"
       (colours as jrgba); with a null owner the theme's colours serve. */
    QorWindowEventViewerModel(_qorwindow *console, object *owner);
    ~QorWindowEventViewerModel();

    int getNumRows();
    int getCachedNumRows() const { return cachedRows_; }
    void getDataForRow(int row, juce::String &name, float &prefixWidth, juce::String &text);
    long getBadgeForRow(int row) const;
    int getLinesForRow(int row) const;
    Postrow *getRow(int row) const;
    juce::Colour getBackgroundRowColor(int row);
    juce::Colour getSelectedBackgroundRowColor(int row);
    juce::Colour getBackgroundColor();
    juce::Colour getTextRowColor(int row);
    juce::Colour getObjectTextColor(int row, bool highlighted);
    void updateData() { filterChanged(); }
    juce::Font getFont() const { return font_; }
    void setFont(const juce::Font &font);
    void setDestinationWidth(int width);
    int getDestinationWidth() const { return destinationWidth_; }
    void selectionChanged();
    void rowClicked(int row, const juce::MouseEvent &e);
    void rowDoubleClicked(int row);
    void mouseIsOverRow(int row);
    void openFiles(const juce::StringArray &files);
    bool getShowTimes() const { return showTimes_; }
    void setShowTimes(bool show);
    float getTimeStampWidth() const { return timeStampWidth_; }
    juce::String getTimeStampForRow(int row) const;
    void recalculateLastRow();

    /* Filters. The box writes the kind filter, the lists and this patcher
       directly and then calls filterChanged. */
    void setTextFilter(const juce::String &text);
    void clearFilterList();
    void filterChanged();
    void applyFilter(size_t first, size_t end);
    void add(Postrow *row);
    bool performFilter(Postrow *row);
    /* Rows of the console not yet passed through the filters. */
    void addNewRows();
    /* After rows were deleted or cleared: every measurement is dropped
       before the rows are filtered again, since a gone row's address may
       come back for a new row. */
    void forgetMeasurements();

    int kindFilter = -1;
    std::vector<object *> patcherList;
    std::vector<symbol *> classList;
    std::vector<object *> objectList;
    object *thisPatcher = nullptr;

    /* The time stamp for an age in minutes. */
    static juce::String timeStampText(double minutes);

private:
    struct Measure {
        float prefixWidth;
        int textWidth;
    };
    Measure measure(Postrow *row);
    Measure measureFixedWidth(Postrow *row);
    int calculateRowLines(Postrow *row, const Measure &m) const;
    void checkForRegularExpression();
    bool matches(const char *text) const;
    void fontChanged();
    void widthChanged();
    juce::Colour askColour(const char *message, int row, juce::Colour fallback);

    _qorwindow *console_;
    object *owner_;
    std::vector<Postrow *> rows_;
    std::vector<int> lines_;
    std::unordered_map<Postrow *, Measure> rowCache_;
    std::unordered_map<symbol *, float> nameCache_;
    juce::Font font_;
    bool fixedWidth_ = false;
    float charWidth_ = 0;
    size_t rowsSeen_ = 0;
    juce::String textFilter_;
    object *regex_ = nullptr;
    int cachedRows_ = 0;
    int destinationWidth_ = 500;
    bool showTimes_ = false;
    float timeStampWidth_ = 0;
};

} // namespace qor
