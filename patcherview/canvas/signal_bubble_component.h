/*
** patcherview/canvas/signal_bubble_component.h
** The signal probe's bubble: the engine's visualizer draws a page of the
** line's channels (16 at most), with the page line and the visualizer's
** name below. Space or Right and Left page through the channels, Down
** and Up switch visualizers; the choice is kept in the simple
** preferences.
*/
#pragma once

#include "graphics/bubbles/my_bubble_content_component.h"

class SignalBubbleComponent : public MyBubbleContentComponent, public juce::KeyListener {
public:
    static constexpr int kMaxChannelsPerPage = 16;

    explicit SignalBubbleComponent(int channelCount);

    // Tells the engine which visualizer draws which channels now.
    void activateVisualizer();
    void getContentSize(int &w, int &h) override;
    void paintContent(juce::Graphics &g, int w, int h) override;
    bool keyPressed(const juce::KeyPress &key) override;
    bool keyPressed(const juce::KeyPress &key, juce::Component *) override;

    void setTick(bool tick) { tick_ = tick ? 1 : 0; }
    bool getTick() const { return tick_ != 0; }
    int getFirstChannel() const { return first_; }
    int getChannelsPerPage() const { return per_page_; }
    // How many channels the current page shows: fewer on the last one.
    int getChannelsShown() const;
    bool isPaging() const { return count_ > per_page_; }
    // The page line ("1 - 16 of 40"); empty when all channels fit.
    juce::String getPageText() const;
    // The visualizer's name, with the next one's when there are several.
    juce::String getNameText() const;

    // The current visualizer, read once from "visualizer_index".
    static int getVisualizer();
    // Forgets the index read, so the next use reads the preference again.
    static void resetVisualizer() { m_visualizer = -1; }

    static int m_visualizer;

private:
    void setVisualizer(int index);

    int content_width_ = 100;
    int row_height_;
    int per_page_;
    int count_;
    int first_ = 0;
    juce::Font font_;
    char tick_ = 1;
    int visualizers_;
};
