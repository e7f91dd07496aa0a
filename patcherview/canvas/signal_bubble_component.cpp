/*
** patcherview/canvas/signal_bubble_component.cpp
** The signal probe's bubble: its size, the engine's drawing of a page of
** channels, the text lines below, and the paging and visualizer keys.
*/
#include "patcherview/canvas/signal_bubble_component.h"

#include "patcherview/canvas/signal_visualizers.h"

#include "graphics/context/context_create.h"
#include "graphics/context/jfont_record.h"
#include "styles/colors/jcolor_juce.h"

#include "qor/dictionary.h"
#include "qor/help.h"
#include "qor/jgraphics.h"
#include "qor/linklist.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <algorithm>
#include <cmath>

// Shared by all bubbles, so a choice made in one holds for the next. -1 means the preference has
// not been read yet.
int SignalBubbleComponent::m_visualizer = -1;

namespace {

constexpr int kNameSize = 512;

// The by-value parameter serves as both default and result: the lookup writes into it, and if it
// writes nothing the fallback is returned.
juce::Colour theme_colour(const char *name, juce::Colour fallback) {
    jcolor_getjucecolor(gensym(name), fallback);
    return fallback;
}

jrgba to_jrgba(juce::Colour c) {
    return {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
}

// Without the engine the name is empty. The buffer starts zeroed and its last byte is forced to 0,
// so the conversion finds an end even if the engine fills all 512 bytes.
juce::String visualizer_name(int index) {
    visualizers_getname_fn name = visualizers_getname_get();
    if (!name)
        return {};
    char text[kNameSize] = {0};
    name(index, text, kNameSize);
    text[kNameSize - 1] = 0;
    return juce::String::fromUTF8(text);
}

} // namespace

// The list and the functions are whatever is bound to their symbols now:
// the engine may come and go while the application runs.
visualizers_activate_fn visualizers_activate_get() {
    return reinterpret_cast<visualizers_activate_fn>(gensym("visualizers_activate")->thing);
}

visualizers_paintchannels_fn visualizers_paintchannels_get() {
    return reinterpret_cast<visualizers_paintchannels_fn>(
        gensym("visualizers_paintchannels")->thing);
}

visualizers_getname_fn visualizers_getname_get() {
    return reinterpret_cast<visualizers_getname_fn>(gensym("visualizers_getname")->thing);
}

int visualizers_count() {
    auto *list = reinterpret_cast<linklist *>(gensym("__visualizers_list__")->thing);
    return list ? int(linklist_getsize(list)) : 0;
}

// A page holds all channels up to 16: 5 channels give a page of 5, 40 give pages of 16. The number
// of visualizers is taken once here, and the keys wrap on that count for the bubble's life.
SignalBubbleComponent::SignalBubbleComponent(int channelCount)
    : per_page_(std::min(channelCount, kMaxChannelsPerPage)), count_(channelCount),
      font_(qor::make_font(systemfontsym(), false, false, 10.0)),
      visualizers_(visualizers_count()) {
    // Set in the body because row_height_ is declared before font_: an initializer would run
    // before the font exists.
    row_height_ = int(std::ceil(font_.getHeight() + 2));
}

int SignalBubbleComponent::getVisualizer() {
    if (m_visualizer < 0) {
        qlong index = 0;
        if (dictionary *d = simpleprefs_dictionary())
            dictionary_getlong(d, gensym("visualizer_index"), &index);
        // A negative stored index becomes 0; kept as it is, it would look like "not read yet" and
        // be looked up again on each call.
        m_visualizer = int(std::max<qlong>(index, 0));
    }
    return m_visualizer;
}

// The shared value changes even when there is no preferences dictionary; the choice then lasts
// only as long as the process or until resetVisualizer.
void SignalBubbleComponent::setVisualizer(int index) {
    m_visualizer = index;
    if (dictionary *d = simpleprefs_dictionary())
        dictionary_appendlong(d, gensym("visualizer_index"), index);
}

int SignalBubbleComponent::getChannelsShown() const {
    // With 40 channels in pages of 16, first_ = 32 leaves min(16, 8) = 8.
    return std::max(0, std::min(per_page_, count_ - first_));
}

void SignalBubbleComponent::activateVisualizer() {
    if (visualizers_activate_fn activate = visualizers_activate_get())
        activate(nullptr, getVisualizer(), first_, getChannelsShown());
}

void SignalBubbleComponent::getContentSize(int &w, int &h) {
    w = content_width_;
    // Counts the rows of a full page, not those shown, so the bubble keeps its size on a short
    // last page. 40 channels take 16 + 2 + 1 = 19 rows, 5 channels take 5 + 0 + 1 = 6.
    h = row_height_ * (per_page_ + (isPaging() ? 2 : 0) + 1);
}

juce::String SignalBubbleComponent::getPageText() const {
    if (!isPaging())
        return {};
    char text[128];
    // Channels count from 0 inside and from 1 in the text: first_ = 32 of 40 reads "33 - 40 of
    // 40".
    sprintf_tr(text, "%d - %d of %d", first_ + 1, first_ + getChannelsShown(), count_);
    return juce::String::fromUTF8(text);
}

juce::String SignalBubbleComponent::getNameText() const {
    const int current = getVisualizer();
    juce::String text = visualizer_name(current);
    // The next name wraps as the Down key does: with 3 visualizers, index 2 announces index 0.
    if (visualizers_ > 1)
        text << juce::String::fromUTF8(" (\xe2\x86\x93 ") << visualizer_name((current + 1) % visualizers_)
             << ")";
    return text;
}

void SignalBubbleComponent::paintContent(juce::Graphics &g, int w, int h) {
    // Moves the origin in by half of the total margin, so everything below, the engine's drawing
    // included, works from 0, 0 of the content.
    g.addTransform(juce::AffineTransform::translation(getHorizontalMargin() / 2.0f,
                                                      getVerticalMargin() / 2.0f));
    visualizers_paintchannels_fn paint = visualizers_paintchannels_get();
    const juce::Colour signal = theme_colour("audiocolor", juce::Colours::yellow);
    const juce::Colour text = theme_colour("qorwindow_posttext", juce::Colours::white);
    const int rows = per_page_ * row_height_;
    if (paint) {
        const jrgba on = to_jrgba(signal), ink = to_jrgba(text);
        // The engine's context wraps g, so it must be destroyed before this call returns; the font
        // and colours for the text are set after the engine has drawn.
        t_jgraphics *jg = jgraphics_create_internal(&g, juce::AffineTransform(), w, h);
        paint(jg, first_, getChannelsShown(), &on, &ink, content_width_, rows, row_height_,
              getVisualizer());
        jgraphics_destroy(jg);
    }
    // Cleared by each paint, with or without the engine, so a tick set by the probe's timer lasts
    // for one drawing.
    tick_ = 0;
    g.setFont(font_);
    // The margins are inside the width the bubble gives.
    w -= getHorizontalMargin();
    // Text starts below the whole page area, so it stays in place when the last page has fewer
    // channels.
    int y = rows;
    if (isPaging()) {
        g.setColour(text);
        g.drawText(getPageText(), 0, y, w, row_height_, juce::Justification::centredLeft, true);
        y += row_height_;
        g.setColour(text.withMultipliedAlpha(0.8f));
        g.drawFittedText(juce::String::fromUTF8(str_tr("Press Space for More")), 0, y, w,
                         row_height_, juce::Justification::centredLeft, 1, 0.8f);
        y += row_height_;
    }
    g.setColour(text.withMultipliedAlpha(0.8f));
    g.drawFittedText(getNameText(), 0, y, w, row_height_, juce::Justification::centredLeft, 1, 0.8f);
}

// Arrow keys and Space count as handled even when all channels fit on one page; other keys return
// false so that they go on to the next handler.
bool SignalBubbleComponent::keyPressed(const juce::KeyPress &key) {
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::spaceKey || code == juce::KeyPress::rightKey) {
        if (isPaging()) {
            // With 40 channels first_ goes 0, 16, 32, and then 48 is past the end and returns to
            // 0.
            first_ += per_page_;
            if (first_ >= count_)
                first_ = 0;
        }
    } else if (code == juce::KeyPress::leftKey) {
        if (isPaging()) {
            first_ -= per_page_;
            // Going back past the start shows the last full page's worth of channels: for 40 it is
            // 40 - 16 = 24, shown as 25 - 40. Paging implies count_ > per_page_, so this stays
            // positive.
            if (first_ < 0)
                first_ = count_ - per_page_;
        }
    } else if (code == juce::KeyPress::downKey) {
        const int next = getVisualizer() + 1;
        setVisualizer(next >= visualizers_ ? 0 : next);
    } else if (code == juce::KeyPress::upKey) {
        const int previous = getVisualizer() - 1;
        // The max keeps the index at 0 when no visualizer is listed, where visualizers_ - 1 would
        // be -1, the mark for "not read".
        setVisualizer(previous < 0 ? std::max(visualizers_ - 1, 0) : previous);
    } else {
        return false;
    }
    repaint();
    // The engine must hear of the new page or visualizer; the repaint only marks the bubble, and
    // its drawing comes later.
    activateVisualizer();
    return true;
}

// The form called when the bubble listens on another component's keys; both forms act alike.
bool SignalBubbleComponent::keyPressed(const juce::KeyPress &key, juce::Component *) {
    return keyPressed(key);
}
