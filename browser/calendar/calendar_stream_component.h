/*
** browser/calendar/calendar_stream_component.h
** The calendar stream's tree in a view: a hidden root, a header per age
** range holding events, a row per event, every text and click going
** through the box's data model.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CalendarStreamComponent : public juce::Component {
public:
    CalendarStreamComponent(object *box, object *view, object *model);
    ~CalendarStreamComponent() override;

    /* Rows made again from the model's answers. */
    void rebuildTree();
    /* The shared row height changed. */
    void rowHeightChanged();

    juce::TreeView &tree() { return tree_; }
    void resized() override;

private:
    class Header;
    class Row;
    object *box_;
    object *view_;
    object *model_;
    juce::TreeView tree_;
    std::unique_ptr<Header> root_;
};
