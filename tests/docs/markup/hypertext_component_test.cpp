// The hypertext view without a window: the joining rule, the link range
// after a separating space, relayout against a fixed viewport, the hit
// test at glyph positions taken from the layout (two links of equal text,
// a link wrapped over two lines, a border), activation only by a press
// and a release on one link, listeners newest first and stopping when one
// deletes the view, and clear() forgetting the pressed link.
#include "docs/markup/hypertext_component.h"
#include "docs/markup/markup_component.h"
#include "support/headless_view.h"
#include "support/mouse_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// Made in each test, under the toolkit: a font kept past the end of the
// run would hold its typeface.
juce::Font font() { return juce::Font(juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain); }

std::string text_of(const HypertextComponent &view) { return view.getText().getText().toStdString(); }

struct JoinCase {
    std::vector<const char *> pieces;
    const char *shown;
};

class HypertextJoining : public ::testing::Test {
protected:
    MessageThreadForTest toolkit;
};

TEST_F(HypertextJoining, PiecesJoinWithOneSpaceUnlessPunctuationOrWhitespaceComesBetween) {
    const JoinCase cases[] = {
        {{"hello", "world"}, "hello world"},
        {{"hello", ", you"}, "hello, you"},
        {{"hello", "  ."}, "hello."},
        {{"hello", "  x"}, "hello  x"},
        {{"  first"}, "first"},
        {{"a\r", "  b"}, "a\rb"},
        {{"a ", "  b"}, "a b"},
        {{"hello", ""}, "hello "},
        {{"", "x"}, "x"},
        {{"x", "(y"}, "x (y"},
        {{"x", "=y", "&z", "?", "/", ">", "<", "'", "\"", ";", ":", ")", "!"}, "x=y&z?/><'\";:)!"},
        {{"x", "\ty"}, "x\ty"},
        {{"x", "\t"}, "x\t"},
    };
    for (const JoinCase &c : cases) {
        HypertextComponent view(nullptr);
        for (const char *piece : c.pieces)
            view.appendText(piece, font(), juce::Colours::black);
        EXPECT_EQ(text_of(view), c.shown) << c.pieces.front() << " .. " << c.pieces.back();
    }
}

TEST_F(HypertextJoining, TheSpaceTakesTheNewPiecesStyleAndTheLinkStartsAfterIt) {
    HypertextComponent view(nullptr);
    EXPECT_EQ(view.appendText("see", font(), juce::Colours::black), "see");
    view.appendLink("here", "doc", "Open", font().boldened(), juce::Colours::blue);
    // The space and the link share one style, so one attribute.
    ASSERT_EQ(view.getText().getNumAttributes(), 2);
    const juce::AttributedString::Attribute &space = view.getText().getAttribute(1);
    EXPECT_EQ(space.range, juce::Range<int>(3, 8));
    EXPECT_EQ(space.colour, juce::Colours::blue);
    EXPECT_TRUE(space.font.isBold());
    ASSERT_EQ(view.getLinks().size(), 1);
    const HypertextComponent::Link &link = *view.getLinks()[0];
    EXPECT_EQ(link.start, 4);
    EXPECT_EQ(link.end, 8);
    EXPECT_EQ(link.target, "doc");
    EXPECT_EQ(link.tooltip, "Open");
    // An appended piece returns without the separating space.
    EXPECT_EQ(view.appendText("  .", font(), juce::Colours::black), ".");
}

class HypertextLayout : public ::testing::Test {
protected:
    MessageThreadForTest toolkit;
};

TEST_F(HypertextLayout, AViewportGivesTheScrollBarsRoomOnlyToATallerText) {
    juce::Viewport viewport;
    viewport.setSize(200, 100);
    HypertextComponent view(&viewport);
    viewport.setViewedComponent(&view, false);
    view.setBorder(3, 4);
    view.appendText("short", font(), juce::Colours::black);
    view.relayout();
    EXPECT_EQ(view.getWidth(), 200);
    EXPECT_EQ(view.getHeight(), int(8.0f + view.getTextLayout().getHeight()));
    EXPECT_LE(view.getTextLayout().getWidth(), 194.0f);

    view.clear();
    for (int i = 0; i < 60; ++i)
        view.appendText("word", font(), juce::Colours::black);
    view.relayout();
    const int bar = viewport.getScrollBarThickness();
    EXPECT_EQ(view.getWidth(), 200 - bar);
    EXPECT_EQ(view.getHeight(), int(8.0f + view.getTextLayout().getHeight()));
    EXPECT_GT(view.getHeight(), 100);
    EXPECT_LE(view.getTextLayout().getWidth(), float(200 - 6 - bar));
    // A second relayout of the same text gives the same size.
    view.relayout();
    EXPECT_EQ(view.getWidth(), 200 - bar);
    viewport.setViewedComponent(nullptr, false);
}

// Records the targets it hears, and may delete the view it hears from.
struct Recorder : HypertextComponent::Listener {
    Recorder(std::vector<std::string> &heard, std::string name) : heard(heard), name(std::move(name)) {}
    void linkClicked(HypertextComponent *, juce::String &target) override {
        heard.push_back(name + ":" + target.toStdString());
        if (deletes)
            deletes->reset();
    }
    std::vector<std::string> &heard;
    std::string name;
    std::unique_ptr<HypertextComponent> *deletes = nullptr;
};

// A point inside the glyph of the text's character `index`, read from
// the laid-out runs as the hit test reads them.
juce::Point<float> glyph_point(const HypertextComponent &view, int index) {
    for (const juce::TextLayout::Line &line : view.getTextLayout()) {
        for (const juce::TextLayout::Run *run : line.runs) {
            if (!run->stringRange.contains(index))
                continue;
            const juce::TextLayout::Glyph &g = run->glyphs.getReference(index - run->stringRange.getStart());
            const float x = float(view.getBorderX()) + line.getLineBoundsX().getStart() + g.anchor.x + g.width / 2;
            const float y = float(view.getBorderY()) + line.getLineBounds().getCentreY();
            return {x, y};
        }
    }
    ADD_FAILURE() << "no glyph for " << index;
    return {};
}

void click(HypertextComponent &view, juce::Point<float> down, juce::Point<float> up) {
    view.mouseDown(pointer_at(view, down.x, down.y));
    view.mouseUp(pointer_at(view, up.x, up.y));
}

class HypertextLinks : public HypertextLayout {
protected:
    void SetUp() override {
        view = std::make_unique<HypertextComponent>(nullptr);
        view->setSize(400, 100);
        view->setBorder(5, 5);
        view->appendText("go", font(), juce::Colours::black);
        view->appendLink("one", "first", {}, font(), juce::Colours::blue);
        view->appendText("and", font(), juce::Colours::black);
        view->appendLink("one", "second", {}, font(), juce::Colours::blue);
        view->relayout();
        view->addLinkListener(&older);
        view->addLinkListener(&newer);
    }
    juce::Point<float> at(int index) { return glyph_point(*view, index); }
    std::unique_ptr<HypertextComponent> view;
    std::vector<std::string> heard;
    Recorder older{heard, "older"}, newer{heard, "newer"};
};

TEST_F(HypertextLinks, EachLinkOfEqualTextIsActivatedOnlyThroughItsOwnText) {
    ASSERT_EQ(text_of(*view), "go one and one");
    click(*view, at(4), at(4));
    EXPECT_EQ(heard, (std::vector<std::string>{"newer:first", "older:first"}));
    heard.clear();
    click(*view, at(12), at(12));
    EXPECT_EQ(heard, (std::vector<std::string>{"newer:second", "older:second"}));
    heard.clear();
    // Plain text, a press on one link and a release on the other: nothing.
    click(*view, at(8), at(8));
    click(*view, at(4), at(12));
    click(*view, at(0), at(4));
    EXPECT_TRUE(heard.empty());
    HypertextComponent::Link *link = nullptr;
    // The border shifts the text: its left edge is no longer a hit.
    EXPECT_FALSE(view->isMouseOverLink(pointer_at(*view, 1.0f, at(4).y), link));
}

TEST_F(HypertextLinks, AListenerThatDeletesTheViewStopsTheCalls) {
    newer.deletes = &view;
    click(*view, at(4), at(4));
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"newer:first"}));
}

TEST_F(HypertextLinks, ClearForgetsThePressedLink) {
    view->mouseDown(pointer_at(*view, at(4).x, at(4).y));
    view->clear();
    view->appendText("go", font(), juce::Colours::black);
    view->appendLink("one", "new", {}, font(), juce::Colours::blue);
    view->relayout();
    view->mouseUp(pointer_at(*view, at(4).x, at(4).y));
    EXPECT_TRUE(heard.empty());
    click(*view, at(4), at(4));
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(HypertextLayout, ALinkWrappedOverTwoLinesLiesInNoRunAndNeverActivates) {
    HypertextComponent view(nullptr);
    view.setSize(70, 200);
    view.appendLink("alpha beta gamma", "wrapped", {}, font(), juce::Colours::blue);
    view.relayout();
    ASSERT_GT(view.getTextLayout().getNumLines(), 1);
    std::vector<std::string> heard;
    Recorder r{heard, "r"};
    view.addLinkListener(&r);
    click(view, glyph_point(view, 1), glyph_point(view, 1));
    EXPECT_TRUE(heard.empty());
}

TEST_F(HypertextLayout, MarkupComponentLaysItsViewToItsBoundsAndPaintsItsBackground) {
    MarkupComponent markup(nullptr, true);
    markup.setBounds(0, 0, 120, 50);
    markup.setBackgroundColor(juce::Colours::green);
    markup.setBorderSize(4);
    HypertextComponent *view = markup.getLayout();
    EXPECT_EQ(view->getBorderX(), 4);
    view->appendText("hello", font(), juce::Colours::black);
    markup.resized();
    EXPECT_EQ(markup.getViewport()->getBounds(), juce::Rectangle<int>(0, 0, 120, 50));
    EXPECT_EQ(view->getWidth(), 120);
    juce::Image image(juce::Image::ARGB, 120, 50, true);
    juce::Graphics g(image);
    markup.paintEntireComponent(g, false);
    EXPECT_EQ(image.getPixelAt(119, 49), juce::Colours::green);
    // The text is drawn at the border.
    bool dark = false;
    for (int x = 4; x < 40 && !dark; ++x)
        for (int y = 4; y < 46 && !dark; ++y)
            dark = image.getPixelAt(x, y).getGreen() < 60;
    EXPECT_TRUE(dark);
}

} // namespace
} // namespace qor::test
