/*
** docs/lessons/lesson_bubble.h
** The bubble `LessonBubble` a level square of the lesson browser shows:
** the lesson's state, its title and, when it has one, its time.
*/
#pragma once

#include "docs/lessons/lesson_browser.h"

#include <juce_gui_basics/juce_gui_basics.h>

class LessonBubble : public juce::BubbleComponent, public juce::Timer {
public:
    explicit LessonBubble(_lesson *lesson);
    ~LessonBubble() override;

    void getContentSize(int &w, int &h) override;
    void paintContent(juce::Graphics &g, int w, int h) override;
    void timerCallback() override;

private:
    _lesson *lesson_;
};

// Shows the bubble of the level's square at the index; deletes it.
void lessonbrowser_track(_lessonbrowser *x, object *view, qlong level, qlong index, _lesson *lesson);
void lessonbrowser_deletebubble(_lessonbrowser *x);
