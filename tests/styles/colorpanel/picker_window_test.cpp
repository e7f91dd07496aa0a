// The colour picker in a desktop window on the test's own X server, driven
// through the window's peer as a user drives it: presses and drags in the
// colour square and the hue strip, the format buttons, text typed into the
// sliders, storing into and picking from swatches, and a colour dragged out
// of the preview, and the "load" and "save" buttons answered in the file
// panels they open. What it shows is read back from the server.
#include "tests/windows/dialogs/dialog_driver.h"

#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "support/window_grab.h"
#include "support/window_settle.h"
#include "windows/dialogs/file_panel_component.h"
#include "windows/dialogs/native_dialog_window.h"

#include "styles/colorpanel/colorswatches.h"
#include "styles/colorpanel/colour_display_comp.h"
#include "styles/colorpanel/colour_selector_with_swatches.h"
#include "styles/colorpanel/colour_text_button.h"
#include "styles/colorpanel/jcolour_component_slider.h"
#include "styles/colorpanel/jcolour_space_marker.h"
#include "styles/colorpanel/jcolour_space_view.h"
#include "styles/colorpanel/jhue_selector_comp.h"
#include "styles/colorpanel/swatch_component.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/jdrag.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using qor::test::WindowGrab;

// The margin in pixels round the cells of the square and the rows of the strip. It is also half
// the marker's width, so a marker centred on a cell position has its corner exactly one margin up
// and to the left of it.
constexpr int kEdge = 7;
// The box's picker shows alpha (31); most cases here take the picker
// without it.
constexpr int kNoAlpha = 31 & ~JColourSelector::showAlphaChannel;

// Change messages the picker sent.
struct Heard : juce::ChangeListener {
    int count = 0;
    // JUCE merges change messages posted before the first is delivered, so the tests ask whether
    // the count is above zero, or still zero, and not for an exact number.
    void changeListenerCallback(juce::ChangeBroadcaster *) override { ++count; }
};

// A window that lets a colour be dragged out of the picker it holds.
struct DragHost : juce::Component, juce::DragAndDropContainer {
    explicit DragHost(juce::Component &picker) {
        addAndMakeVisible(picker);
        setSize(picker.getWidth(), picker.getHeight());
    }
};

// Compares the 8-bit red, green and blue one by one and ignores alpha. The tolerance is inclusive:
// with 2, 126 matches 128 and 125 does not.
bool close_to(juce::Colour a, juce::Colour b, int tolerance = 2) {
    return std::abs(int(a.getRed()) - int(b.getRed())) <= tolerance &&
           std::abs(int(a.getGreen()) - int(b.getGreen())) <= tolerance &&
           std::abs(int(a.getBlue()) - int(b.getBlue())) <= tolerance;
}

std::string text(juce::Colour c) { return c.toDisplayString(true).toStdString(); }

// SetUp builds the picker but does not show it, so that a test can first put it into another
// window. Tests drive it through event() and the helpers built on it, let posted work run with
// pump_pending() or pump_until(), and read the screen back with shown() and pixel().
class PickerWindow : public testing::Test {
protected:
    void SetUp() override {
        // rfind from position 0 tests for a prefix. A machine where the X server cannot start
        // skips the test; any other reason for not being ready fails it on the next line.
        if (grab.failure().rfind("Xvfb could not be started", 0) == 0)
            GTEST_SKIP() << grab.failure();
        ASSERT_TRUE(grab.ready()) << grab.failure();
        qor::swatches_reset();
        picker = std::make_unique<ColourSelectorWithSwatches>(options(), 4, kEdge);
        picker->addChangeListener(&heard);
    }
    void TearDown() override {
        // TearDown also runs after SetUp was skipped or failed, when there may be no picker yet.
        if (picker)
            picker->removeChangeListener(&heard);
        // The host holds the picker as a child without owning it, so it goes while the picker
        // still exists.
        host.reset();
        picker.reset();
        qor::swatches_reset();
    }
    // SetUp calls this, not the constructor, so a derived fixture's override takes effect.
    virtual int options() const { return kNoAlpha; }
    bool show() { return grab.show(*picker); }

    static bool pump_until(const std::function<bool()> &done) { return qor::test::pump_until(done); }
    // Lets what the events posted (slider updates, change messages) run.
    static void pump_pending() {
        // With true the dispatch returns false as soon as nothing is waiting. The limit of 1000
        // ends the loop even if handlers keep posting new messages.
        for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); i++) {
        }
    }

    // Pointer events at a point of a component, through its window's peer.
    void event(juce::Component &c, juce::Point<float> at, juce::ModifierKeys mods) {
        juce::ComponentPeer *peer = c.getPeer();
        // The component must be in a window on the screen. A failed assertion leaves this helper,
        // not the test that called it.
        ASSERT_NE(peer, nullptr);
        // The peer expects coordinates of its own top-level component, so a point given within a
        // child is converted first.
        const juce::Point<float> p = peer->getComponent().getLocalPoint(&c, at);
        // Each event is stamped 40 ms after the one before, so the order stays clear however fast
        // the test runs.
        time += 40;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p, mods,
                               juce::MouseInputSource::defaultPressure, 0.0f, time);
    }
    void press(juce::Component &c, juce::Point<float> at) {
        // Moves the pointer there with no button down, so the next event is the change from up to
        // down that makes a press.
        event(c, at, {});
        event(c, at, juce::ModifierKeys::leftButtonModifier);
    }
    // The same event as the second half of a press. It counts as a drag because the button is
    // already down, so a press has to come first.
    void drag(juce::Component &c, juce::Point<float> at) { event(c, at, juce::ModifierKeys::leftButtonModifier); }
    void release(juce::Component &c, juce::Point<float> at) { event(c, at, {}); }
    void click(juce::Component &c, juce::Point<float> at) {
        press(c, at);
        release(c, at);
        // Button actions and change messages may be posted and not run at once; after this their
        // effects can be checked.
        pump_pending();
    }
    void click(juce::Component &c) { click(c, c.getLocalBounds().getCentre().toFloat()); }
    // The pointer leaves every swatch, so none shows its number.
    void park_pointer() { event(*picker, {150, 2}, {}); }

    // Types into a slider's text box: a click opens its editor, the keys go
    // to the focused editor through the peer, return commits.
    void type_into(JColourComponentSlider &slider, const std::string &typed) {
        juce::Label *box = nullptr;
        // The slider's text box is a Label among its children. If there were several, the last
        // would be taken.
        for (juce::Component *child : slider.getChildren())
            if (auto *l = dynamic_cast<juce::Label *>(child))
                box = l;
        ASSERT_NE(box, nullptr);
        click(*box);
        ASSERT_TRUE(pump_until([&] { return box->getCurrentTextEditor() != nullptr; }));
        juce::TextEditor *editor = box->getCurrentTextEditor();
        // Focus may arrive some time after the editor opens. Keys sent before that would go to
        // whatever had the focus until then.
        ASSERT_TRUE(pump_until([&] { return editor->hasKeyboardFocus(true); })) << "the editor takes the keys";
        juce::ComponentPeer *peer = picker->getPeer();
        // Selects the old text, so that the typed characters replace it and are not added to it.
        peer->handleKeyPress(juce::KeyPress('a', juce::ModifierKeys::ctrlModifier, 0));
        for (char ch : typed)
            peer->handleKeyPress(juce::KeyPress(ch, {}, juce::juce_wchar(ch)));
        peer->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
        pump_pending();
    }

    // What the window shows now.
    juce::Image shown() {
        // Painting the whole top-level component first means the pixels include changes whose
        // repaint is still pending.
        EXPECT_TRUE(grab.paint_now(*picker->getTopLevelComponent())) << grab.failure();
        return grab.pixels();
    }
    juce::Colour pixel(const juce::Image &image, juce::Component &c, int x, int y) {
        // The grabbed image is addressed in top-level coordinates, so the component's offset in
        // the window is added here.
        const juce::Point<int> p = picker->getTopLevelComponent()->getLocalPoint(&c, juce::Point<int>(x, y));
        return image.getPixelAt(p.x, p.y);
    }

    // Being declared first, it is also destroyed last, after the picker and the host.
    WindowGrab grab; // before anything speaks to a display
    std::unique_ptr<ColourSelectorWithSwatches> picker;
    std::unique_ptr<DragHost> host;
    Heard heard;
    juce::int64 time = juce::Time::currentTimeMillis();
};

class BoxPickerWindow : public PickerWindow {
protected:
    int options() const override { return 31; }
};

TEST_F(BoxPickerWindow, TheLayoutOfTheBoxesPickerPlacesEveryPart) {
    ASSERT_TRUE(show()) << grab.failure();
    // The preview starts at 8, is 22 high and has 8 below it, which makes 38.
    EXPECT_EQ(picker->getTopSpace(), 38);
    EXPECT_EQ(picker->getColourSpace()->getBounds(), juce::Rectangle<int>(4, 38, 300 - 45 - 4 - 4, 100));
    // The square is 247 wide, so the strip starts at 4 + 247 + 4 = 255 and takes the 41 pixels up
    // to the right margin of 4.
    EXPECT_EQ(picker->getHueSelector()->getBounds(), juce::Rectangle<int>(4 + 247 + 4, 38, 300 - 4 - 255, 100));
    EXPECT_EQ(picker->getSlider(0)->getBounds(), juce::Rectangle<int>(60, 138, 216, 21));
    // Sliders are 21 high and 23 apart, so the fourth starts at 138 + 69 = 207 and ends at 228,
    // above the buttons at 234.
    EXPECT_EQ(picker->getSlider(3)->getBounds(), juce::Rectangle<int>(60, 138 + 3 * 23, 216, 21));
    EXPECT_TRUE(picker->getSlider(3)->isVisible());
    EXPECT_EQ(picker->getButton(1)->getBounds(), juce::Rectangle<int>(8, 234, 47, 20));
    EXPECT_EQ(picker->getButton(6)->getBounds(), juce::Rectangle<int>(300 - 8 - 150 + 100, 234, 47, 20));
    EXPECT_EQ(picker->getPreview()->getBounds(), juce::Rectangle<int>(8, 8, 284, 22));
    ASSERT_EQ(picker->getNumSwatchComponents(), 56);
    EXPECT_EQ(picker->getSwatch(0)->getBounds(), juce::Rectangle<int>(10, 264, 31, 18));
    // Swatches are 35 apart across and 22 down. Index 9 is the second in the second row, so a row
    // holds eight, and index 55 closes the seventh row.
    EXPECT_EQ(picker->getSwatch(9)->getBounds(), juce::Rectangle<int>(10 + 35, 286, 31, 18));
    EXPECT_EQ(picker->getSwatch(55)->getBottom(), 264 + 6 * 22 + 18);
}

TEST_F(PickerWindow, PressesAndDragsInTheSquareAndStripPickWhatTheyPoint) {
    ASSERT_TRUE(show()) << grab.failure();
    JColourSpaceView &square = *picker->getColourSpace();
    JHueSelectorComp &strip = *picker->getHueSelector();
    // The span in which a position maps to 0..1: the size without the margin on both sides. A
    // pointer at kEdge + f * span should therefore pick the fraction f.
    const float sw = float(square.getWidth() - 2 * kEdge), sh = float(square.getHeight() - 2 * kEdge);
    const float hh = float(strip.getHeight() - 2 * kEdge);

    press(strip, {10, kEdge + 0.5f * hh});
    release(strip, {10, kEdge + 0.5f * hh});
    EXPECT_NEAR(picker->getHue(), 0.5f, 1e-4);

    // Saturation grows to the right and brightness grows upwards, so 0.4 of the way down gives a
    // brightness of 0.6.
    press(square, {kEdge + 0.25f * sw, kEdge + 0.4f * sh});
    EXPECT_NEAR(picker->getSaturation(), 0.25f, 1e-4);
    EXPECT_NEAR(picker->getBrightness(), 0.6f, 1e-4);
    drag(square, {kEdge + 0.75f * sw, kEdge + 0.1f * sh});
    EXPECT_NEAR(picker->getSaturation(), 0.75f, 1e-4);
    EXPECT_NEAR(picker->getBrightness(), 0.9f, 1e-4);
    drag(square, {-30.0f, 500.0f}); // beyond the square: clamped
    EXPECT_EQ(picker->getSaturation(), 0.0f);
    EXPECT_EQ(picker->getBrightness(), 0.0f);
    drag(square, {kEdge + 0.5f * sw, kEdge + 0.5f * sh});
    release(square, {kEdge + 0.5f * sw, kEdge + 0.5f * sh});
    // These floats are hue, saturation, brightness and alpha, not red, green and blue. The hue of
    // 0.5 set in the strip has to survive the drag through black, where the colour itself no
    // longer holds a hue.
    const juce::Colour want(0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_EQ(picker->getCurrentColour(), want) << text(picker->getCurrentColour());
    ASSERT_TRUE(pump_until([&] { return heard.count > 0; }));
    EXPECT_EQ(int(picker->getSlider(0)->getValue()), int(want.getRed()));

    // The marker sits where the pointer left the square.
    const juce::Rectangle<int> marker = square.getMarker().getBounds();
    // The marker's centre is at kEdge + 0.5 * sw. Taking off half its width, which is kEdge again,
    // leaves 0.5 * sw for its left side, and the same holds for its top.
    EXPECT_EQ(marker.getPosition(), juce::Point<int>(int(std::lround(sw * 0.5f)), int(std::lround(sh * 0.5f))));
    EXPECT_EQ(marker.getWidth(), 2 * kEdge);

    // The square's cells and the strip's rows show the colours their
    // positions compute.
    park_pointer();
    const juce::Image image = shown();
    ASSERT_TRUE(image.isValid());
    int checked = 0;
    for (int y = kEdge + 1; y < square.getHeight() - kEdge - 1; y += 12)
        for (int x = kEdge + 1; x < square.getWidth() - kEdge - 1; x += 18) {
            // Cells are 2 by 2 pixels with even corners; clearing the lowest bit gives the corner
            // of the cell a pixel belongs to, so 27 becomes 26.
            const int cx = x & ~1, cy = y & ~1;
            if (marker.expanded(1).contains(cx, cy) || marker.expanded(1).contains(cx + 1, cy + 1))
                continue;
            // All four pixels of a cell must show the one colour computed for its corner.
            for (int dy = 0; dy < 2; dy++)
                for (int dx = 0; dx < 2; dx++) {
                    const juce::Colour got = pixel(image, square, cx + dx, cy + dy);
                    const juce::Colour expected = square.colourAt(cx, cy);
                    EXPECT_TRUE(close_to(got, expected))
                        << "cell " << cx << ", " << cy << ": " << text(got) << " not " << text(expected);
                }
            ++checked;
        }
    // Makes sure the loop compared a fair number of cells and did not pass by skipping them.
    EXPECT_GT(checked, 60);
    const juce::Rectangle<int> hueMarker = strip.getMarker().getBounds();
    for (int y = kEdge; y < strip.getHeight() - kEdge; y += 5) {
        // One more row above and below the marker is left out. The test at x 0 works because the
        // strip's marker reaches its left edge.
        if (hueMarker.expanded(0, 1).contains(0, y))
            continue;
        const juce::Colour got = pixel(image, strip, strip.getWidth() / 2, y);
        EXPECT_TRUE(close_to(got, strip.colourAt(y))) << "row " << y << ": " << text(got);
    }
}

// The square keeps the cells it computed for its hue: a marker move copies
// them back where the marker was, and only a new hue or a new size
// computes them again. Whatever the square kept, it shows what its
// positions compute.
TEST_F(PickerWindow, TheSquareRecomputesItsCellsOnlyForANewHueOrSize) {
    ASSERT_TRUE(show()) << grab.failure();
    JColourSpaceView &square = *picker->getColourSpace();
    park_pointer();
    // Every fourth cell of the square but those under the marker.
    auto expect_cells = [&](const char *when) {
        SCOPED_TRACE(when);
        const juce::Image image = shown();
        ASSERT_TRUE(image.isValid());
        const juce::Rectangle<int> marker = square.getMarker().getBounds().expanded(1);
        int checked = 0;
        // A step of 8 pixels is four cells of 2 pixels.
        for (int cy = kEdge + 1; cy + 2 < square.getHeight() - kEdge; cy += 8)
            for (int cx = kEdge + 1; cx + 2 < square.getWidth() - kEdge; cx += 8) {
                const int x = cx & ~1, y = cy & ~1;
                if (marker.intersects(juce::Rectangle<int>(x, y, 2, 2)))
                    continue;
                // Reads the far corner of the cell, while the expected colour is computed for its
                // near corner.
                const juce::Colour got = pixel(image, square, x + 1, y + 1);
                ASSERT_TRUE(close_to(got, square.colourAt(x, y)))
                    << "cell " << x << ", " << y << ": " << text(got) << " not " << text(square.colourAt(x, y));
                ++checked;
            }
        EXPECT_GT(checked, 100);
        // Outside the cells the square shows the picker's grey.
        EXPECT_EQ(pixel(image, square, 1, 1), JColourSelector::backgroundColour());
    };

    picker->setHue(0.1f);
    expect_cells("first hue");
    // Taken after the first hue has been painted, so that painting's rebuild is already counted
    // and later differences come from the steps below.
    const int rebuilds = square.getCellRebuilds();

    // The marker crosses the square and back: what it uncovers is copied.
    for (auto sv : {std::pair{0.2f, 0.9f}, {0.8f, 0.3f}, {0.5f, 0.5f}}) {
        picker->setSV(sv.first, sv.second);
        pump_pending();
        // Painting after each move makes the marker really appear at each place. Otherwise the
        // moves could merge into one repaint and nothing would be uncovered in between.
        ASSERT_TRUE(grab.paint_now(*picker)) << grab.failure();
    }
    // The last position is near the lower right corner, so the three places visited before lie
    // open for the cell check.
    picker->setSV(0.95f, 0.05f);
    expect_cells("after the marker moved");
    EXPECT_EQ(square.getCellRebuilds(), rebuilds) << "saturation and brightness keep the cells";

    picker->setHue(0.6f);
    expect_cells("a new hue");
    EXPECT_EQ(square.getCellRebuilds(), rebuilds + 1);

    picker->setSize(360, 480);
    expect_cells("a larger square");
    // One rebuild for the new hue and one for the new size. The expected count is absolute, so an
    // extra rebuild at either step shows.
    EXPECT_EQ(square.getCellRebuilds(), rebuilds + 2);
}

// A saturation or brightness change repaints only the marker's two places,
// the sliders and the preview; the marker places the rings it drew once.
// On the screen: the preview shows the new colour, the marker's place shows
// the rings over the square's cells as if stroked there, and the place it
// left shows the cells again.
TEST_F(PickerWindow, TheMarkerAndPreviewFollowEveryChangeOnTheScreen) {
    ASSERT_TRUE(show()) << grab.failure();
    JColourSpaceView &square = *picker->getColourSpace();
    JColourSpaceMarker &marker = square.getMarker();
    ColourDisplayComp &preview = *picker->getPreview();
    park_pointer();
    // What the square with its marker should show at a marker's place.
    auto expected_marker = [&](juce::Rectangle<int> at) {
        juce::Image want(juce::Image::RGB, at.getWidth(), at.getHeight(), false);
        // The background comes from the square's own cell colours, taken at each cell's even
        // corner, and the rings are drawn over it just as the marker draws them.
        for (int y = 0; y < at.getHeight(); y++)
            for (int x = 0; x < at.getWidth(); x++)
                want.setPixelAt(x, y, square.colourAt((at.getX() + x) & ~1, (at.getY() + y) & ~1));
        juce::Graphics g(want);
        JColourSpaceMarker::drawRings(g, float(at.getWidth()));
        return want;
    };
    juce::Rectangle<int> before = marker.getBounds();
    // -1 means not recorded yet. The count is taken after the first change has been painted,
    // because the rings have been drawn by then.
    int draws = -1;
    // A negative first number stands for a hue change, with the second number as the hue. In that
    // step the marker stays where it is, so its old place equals its new one and there is no
    // uncovered area to check.
    const std::pair<float, float> changes[] = {{0.2f, 0.9f}, {0.8f, 0.3f}, {-1.0f, 0.6f}, {0.5f, 0.5f}, {0.1f, 0.1f}};
    for (const auto &change : changes) {
        if (change.first < 0) {
            SCOPED_TRACE("hue " + std::to_string(change.second));
            picker->setHue(change.second);
        } else {
            SCOPED_TRACE("saturation " + std::to_string(change.first));
            picker->setSV(change.first, change.second);
        }
        const juce::Image image = shown();
        ASSERT_TRUE(image.isValid());
        const juce::Rectangle<int> at = marker.getBounds();
        const juce::Image want = expected_marker(at);
        for (int y = 0; y < at.getHeight(); y++)
            for (int x = 0; x < at.getWidth(); x++) {
                // At the left and top, single pixels in the margin are skipped. A marker that
                // reaches past the cells at the right or bottom is skipped whole.
                if (at.getX() + x < kEdge || at.getY() + y < kEdge || at.getRight() > square.getWidth() - kEdge ||
                    at.getBottom() > square.getHeight() - kEdge)
                    continue; // outside the cells: the picker's grey
                const juce::Colour got = pixel(image, square, at.getX() + x, at.getY() + y);
                ASSERT_TRUE(close_to(got, want.getPixelAt(x, y), 3))
                    << "marker pixel " << x << ", " << y << ": " << text(got) << " not "
                    << text(want.getPixelAt(x, y));
            }
        // The place it left shows the cells.
        for (int y = before.getY() + 1; y < before.getBottom() - 1; y += 2)
            for (int x = before.getX() + 1; x < before.getRight() - 1; x += 2) {
                // Skips what the marker still covers at its new place, with one pixel to spare,
                // and whatever lies in or next to the margin.
                if (at.expanded(1).contains(x, y) || x < kEdge + 1 || y < kEdge + 1 ||
                    x >= square.getWidth() - kEdge - 1 || y >= square.getHeight() - kEdge - 1)
                    continue;
                const juce::Colour got = pixel(image, square, x, y);
                ASSERT_TRUE(close_to(got, square.colourAt(x & ~1, y & ~1)))
                    << "left place " << x << ", " << y << ": " << text(got);
            }
        const juce::Colour shownPreview = pixel(image, preview, preview.getWidth() / 2, preview.getHeight() / 2);
        EXPECT_TRUE(close_to(shownPreview, picker->getCurrentColour(), 1)) << text(shownPreview);
        if (draws < 0)
            draws = marker.getRingDraws();
        // The next round checks that this place shows the cells again.
        before = at;
    }
    EXPECT_EQ(marker.getRingDraws(), draws) << "the rings are drawn once for their size";
    EXPECT_GE(draws, 1);
}

TEST_F(PickerWindow, SwatchesShowTheirColoursAndStoreModeStoresOnce) {
    ASSERT_TRUE(show()) << grab.failure();
    park_pointer();
    juce::Image image = shown();
    for (int i : {0, 1, 12, 30, 55}) {
        SwatchComponent &sw = *picker->getSwatch(i);
        const juce::Colour got = pixel(image, sw, sw.getWidth() / 2, sw.getHeight() / 2);
        EXPECT_TRUE(close_to(got, picker->getSwatchColour(i), 1)) << "swatch " << i << ": " << text(got);
    }

    // The colour is set quietly and differs from what swatch 12 shows, so the store below can be
    // seen both in the table and on the screen.
    picker->setCurrentColour(juce::Colour(200, 40, 10), true);
    click(*picker->getButton(JColourSelector::storeButton));
    EXPECT_TRUE(picker->isStoreMode());
    // Pressing the button just arms store mode; the table changes with the swatch press that
    // follows.
    EXPECT_FALSE(qor::swatches_changed());
    click(*picker->getSwatch(12));
    EXPECT_FALSE(picker->isStoreMode()) << "one store per press of the button";
    EXPECT_FALSE(picker->getButton(JColourSelector::storeButton)->getToggleState());
    EXPECT_TRUE(qor::swatches_changed());
    EXPECT_EQ(picker->getSwatchColour(12), juce::Colour(200, 40, 10));
    // The click left the pointer on the swatch, where its number would be drawn over the pixel
    // read next.
    park_pointer();
    image = shown();
    SwatchComponent &stored = *picker->getSwatch(12);
    EXPECT_TRUE(close_to(pixel(image, stored, stored.getWidth() / 2, stored.getHeight() / 2), juce::Colour(200, 40, 10), 1));

    // Out of store mode a press picks the swatch's colour, opaque without
    // the alpha option even from a translucent swatch.
    qor::swatches_set(5, {0.2, 0.4, 0.6, 0.3});
    // Cleared here so that the message awaited at the end comes from picking the swatch.
    heard.count = 0;
    click(*picker->getSwatch(5));
    // 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153; the swatch's alpha of 0.3 is dropped.
    EXPECT_EQ(picker->getCurrentColour(), juce::Colour(51, 102, 153));
    EXPECT_EQ(picker->getCurrentColour().getAlpha(), 255);
    EXPECT_EQ(picker->getSwatchColour(12), juce::Colour(200, 40, 10)) << "a plain press stores nothing";
    EXPECT_TRUE(pump_until([&] { return heard.count > 0; }));
}

TEST_F(PickerWindow, FormatButtonsChooseOneFormatAndTypedTextFollowsIt) {
    ASSERT_TRUE(show()) << grab.failure();
    EXPECT_EQ(picker->getDisplayMode(), JColourSelector::getProcessFormat());
    JColourComponentSlider &red = *picker->getSlider(0);
    struct Case {
        int button;
        const char *typed;
        int red;
    };
    // Values out of range are clamped: 1.5 and 300 to 255, -0.2 to 0. In unit format 0.5 is 127.5,
    // which rounds to 128. Hex takes either case, 1A being 16 + 10 = 26, and text without a hex
    // digit gives 0.
    const Case cases[] = {
        {JColourSelector::unitButton, "1.5", 255}, {JColourSelector::unitButton, "-0.2", 0},
        {JColourSelector::unitButton, "0.5", 128}, {JColourSelector::bytesButton, "300", 255},
        {JColourSelector::bytesButton, "12", 12},  {JColourSelector::hexButton, "ff", 255},
        {JColourSelector::hexButton, "1A", 26},    {JColourSelector::hexButton, "zz", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in format " + std::to_string(c.button));
        click(*picker->getButton(c.button));
        ASSERT_EQ(picker->getDisplayMode(), c.button);
        // Buttons 1 to 3 are the formats, and exactly the chosen one may be lit.
        for (int id = 1; id <= 3; id++)
            EXPECT_EQ(picker->getButton(id)->getToggleState(), id == c.button);
        // 77 is not among the expected results, so a case cannot pass on the value left by the one
        // before.
        picker->setCurrentColour(juce::Colour(77, 0, 0), true);
        pump_pending();
        type_into(red, c.typed);
        // The slider's value stays on the 0 to 255 scale in each format; the format changes how
        // text is read and shown.
        EXPECT_EQ(int(red.getValue()), c.red);
        EXPECT_EQ(int(picker->getCurrentColour().getRed()), c.red);
    }
    // The lit button clicked again stays lit; the format stays.
    click(*picker->getButton(JColourSelector::hexButton));
    EXPECT_TRUE(picker->getButton(JColourSelector::hexButton)->getToggleState());
    EXPECT_EQ(picker->getDisplayMode(), JColourSelector::formatHex);
    EXPECT_EQ(JColourSelector::getProcessFormat(), JColourSelector::formatHex);

    // In hex, (255, 16, 0) reads FF, 10 and 0.
    picker->setCurrentColour(juce::Colour(255, 16, 0), true);
    pump_pending();
    EXPECT_EQ(red.getTextFromValue(red.getValue()), "FF");
    EXPECT_EQ(picker->getSlider(1)->getTextFromValue(picker->getSlider(1)->getValue()), "10");
    // Hex text is in capitals and without a leading zero, so zero is a single digit.
    EXPECT_EQ(picker->getSlider(2)->getTextFromValue(picker->getSlider(2)->getValue()), "0");
    click(*picker->getButton(JColourSelector::unitButton)); // the next test starts as a fresh run would
}

TEST_F(PickerWindow, ANewPickerStartsInTheLastFormatChosen) {
    ASSERT_TRUE(show()) << grab.failure();
    click(*picker->getButton(JColourSelector::bytesButton));
    // Built while bytes is the format kept for the whole process. It is not put in a window, as
    // its state can be read without one.
    ColourSelectorWithSwatches second(kNoAlpha, 4, kEdge);
    EXPECT_EQ(second.getDisplayMode(), JColourSelector::formatBytes);
    EXPECT_TRUE(second.getButton(JColourSelector::bytesButton)->getToggleState());
    EXPECT_FALSE(second.getButton(JColourSelector::unitButton)->getToggleState());
    // The format outlives both pickers, so it is set back to unit for the tests that run later.
    click(*picker->getButton(JColourSelector::unitButton));
}

TEST_F(PickerWindow, QuietColoursSendNothingAndTheAlphaOptionKeepsAlpha) {
    ASSERT_TRUE(show()) << grab.failure();
    // Showing the picker may have posted messages. They are delivered before the count is cleared,
    // so they cannot be taken for an answer to the quiet change.
    pump_pending();
    heard.count = 0;
    picker->setCurrentColour(juce::Colour::fromRGBA(10, 20, 30, 40), true);
    EXPECT_EQ(picker->getCurrentColour(), juce::Colour(10, 20, 30)) << "opaque without the alpha option";
    pump_pending();
    EXPECT_EQ(heard.count, 0);
    // Quiet holds back the message to listeners, but the sliders still follow the colour.
    EXPECT_EQ(int(picker->getSlider(2)->getValue()), 30);

    // With the alpha option on, the same translucent colour keeps its alpha of 40, through a later
    // hue change as well.
    ColourSelectorWithSwatches withAlpha(31, 4, kEdge);
    withAlpha.setCurrentColour(juce::Colour::fromRGBA(10, 20, 30, 40), false);
    EXPECT_EQ(withAlpha.getCurrentColour().getAlpha(), 40);
    EXPECT_TRUE(withAlpha.getSlider(3)->isVisible());
    withAlpha.setHue(0.3f);
    EXPECT_EQ(withAlpha.getCurrentColour().getAlpha(), 40) << "hue changes keep the alpha";
}

TEST_F(PickerWindow, APreviewDragCarriesTheColourWithASmallImage) {
    // The picker is shown inside the host here and not by itself, because the drag needs a
    // container above it.
    host = std::make_unique<DragHost>(*picker);
    ASSERT_TRUE(grab.show(*host)) << grab.failure();
    picker->setCurrentColour(juce::Colour(255, 128, 0), true);
    ColourDisplayComp &preview = *picker->getPreview();
    const juce::Image box = preview.createColorBox();
    EXPECT_EQ(box.getWidth(), 16);
    EXPECT_EQ(box.getHeight(), 16);
    // 255 times 0.9 is 229.5, cut down to 229. The frame at the corner and the colour in the
    // middle are faded alike.
    EXPECT_EQ(box.getPixelAt(0, 0).getAlpha(), 229) << "framed, alphas times 0.9";
    EXPECT_EQ(box.getPixelAt(0, 0).getRed(), 0);
    EXPECT_EQ(box.getPixelAt(8, 8).getAlpha(), 229);
    EXPECT_TRUE(close_to(box.getPixelAt(8, 8).withAlpha(uint8_t(255)), juce::Colour(255, 128, 0)));

    const juce::Point<int> before = picker->getPosition();
    press(preview, {20, 10});
    drag(preview, {30, 14});
    drag(preview, {60, 30});
    // Checked before the release, since the description read next belongs to the drag in progress.
    EXPECT_TRUE(host->isDragAndDropActive());
    // The picker holds 8-bit channels, so green is 128 / 255 and not 0.5; the description is
    // compared as text and has to match to the last digit.
    const char *want = jdrag_color_tostring(gensym(""), 1.0, 128 / 255.0, 0.0, 1.0);
    EXPECT_EQ(host->getCurrentDragDescription().toString().toStdString(), std::string(want));
    release(preview, {60, 30});
    // A drop nobody takes slides the image back: the window that shows it
    // must be gone before the display closes.
    EXPECT_TRUE(pump_until([&] {
        return !host->isDragAndDropActive() && !juce::Desktop::getInstance().getAnimator().isAnimating();
    }));
    EXPECT_EQ(picker->getPosition(), before) << "dragging the preview does not move the picker";
}

// The "load" and "save" buttons clicked through the window; the file panel
// each opens is answered as a person would, by typing a name and
// confirming, or by cancelling.
class PickerFilePanels : public PickerWindow {
protected:
    void SetUp() override {
        PickerWindow::SetUp();
        // Returning from the base SetUp does not end this one, so a skip or failure there has to
        // be tested before the picker is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        owner = dictionary_new();
        // Errors from loading are to be posted under this object, which is how a test can tell
        // that they came from this picker.
        picker->setConsoleOwner(owner);
        ASSERT_TRUE(show()) << grab.failure();
        park_pointer();
    }
    void TearDown() override {
        // The picker lets go of the owner before it is freed; the base TearDown destroys the
        // picker later still.
        if (picker)
            picker->setConsoleOwner(nullptr);
        if (owner)
            object_free(owner);
        PickerWindow::TearDown();
    }
    // Clicks a button and answers the panel it opens; false when no panel
    // showed.
    bool answer_panel(int button, const std::function<void(qor::FilePanelComponent &)> &answer) {
        // The driver is in place before the click, because the panel has to be answered by the
        // time the click returns and acted is read. A dialog without a file panel is closed with
        // 0, so the test does not wait on it.
        qor::test::DialogDriver<qor::NativeDialogWindow> driver([&](qor::NativeDialogWindow &w) {
            if (auto *panel = qor::test::find_child<qor::FilePanelComponent>(w))
                answer(*panel);
            else
                w.exitModalState(0);
        });
        click(*picker->getButton(button));
        return driver.acted;
    }
    bool choose_file(int button, const std::string &full) {
        return answer_panel(button, [&](qor::FilePanelComponent &panel) {
            // The full path is put in the name field, so the folder the panel happens to open in
            // does not matter.
            panel.browser().setFileName(juce::String(full));
            // triggerClick posts the click, so the panel is confirmed after this callback has
            // returned to the driver.
            panel.confirmButton().triggerClick();
        });
    }
    bool cancel_panel(int button) {
        return answer_panel(button, [](qor::FilePanelComponent &panel) { panel.cancelButton().triggerClick(); });
    }
    // The colour a swatch shows on the screen.
    juce::Colour shown_swatch(int index) {
        park_pointer();
        const juce::Image image = shown();
        SwatchComponent &sw = *picker->getSwatch(index);
        return pixel(image, sw, sw.getWidth() / 2, sw.getHeight() / 2);
    }
    // The entries of a written swatch file; -1 when it reads as none.
    static qlong file_entries(const std::string &full, jrgba *fourth = nullptr) {
        int16_t folder = 0;
        char name[PATH_FILENAME_MAX];
        // The dictionary reader takes a folder id and a bare name, so the full path is split
        // first.
        if (path_frompathname(full.c_str(), &folder, name) != 0)
            return -1;
        dictionary *d = nullptr;
        if (dictionary_read(name, folder, &d) != 0 || !d)
            return -1;
        qlong n = -1;
        atom *entries = nullptr;
        // The fourth entry is copied out just when the file has more than three and that entry's
        // colour has four numbers; otherwise the caller's value stays as it was.
        if (dictionary_getatoms(d, gensym("swatches"), &n, &entries) == 0 && fourth && n > 3) {
            qlong k = 0;
            atom *c = nullptr;
            if (dictionary_getatoms(static_cast<dictionary *>(atom_getobj(&entries[3])), gensym("color"), &k,
                                    &c) == 0 &&
                k == 4)
                *fourth = {atom_getfloat(&c[0]), atom_getfloat(&c[1]), atom_getfloat(&c[2]), atom_getfloat(&c[3])};
        }
        object_free(d);
        return n;
    }

    qor::test::TempFolder temp{"qor_swatchpanels"};
    dictionary *owner = nullptr;
};

TEST_F(PickerFilePanels, SaveWritesEverySwatchUnderTheTypedNameAndLoadReadsThemBack) {
    qor::swatches_set(3, {1.0, 0.5, 0.0, 1.0});
    const std::string file = temp.full("mine.qorswatches");
    std::string proposed;
    ASSERT_TRUE(answer_panel(JColourSelector::saveButton, [&](qor::FilePanelComponent &panel) {
        // The proposed name is read before the typed path replaces it.
        proposed = panel.browser().getSelectedFile(0).getFileName().toStdString();
        panel.browser().setFileName(juce::String(file));
        panel.confirmButton().triggerClick();
    })) << "the save panel opens";
    EXPECT_EQ(proposed, "untitled.qorswatches");
    jrgba fourth{};
    EXPECT_EQ(file_entries(file, &fourth), 56) << "every swatch is written";
    EXPECT_EQ(fourth.red, 1.0);
    EXPECT_EQ(fourth.green, 0.5);

    // Other colours in the table, then the file read back through "load".
    qor::swatches_set(3, {0.0, 0.0, 1.0, 1.0});
    qor::swatches_set(50, {0.0, 1.0, 0.0, 1.0});
    // Slot 50 as it was when the file was saved, about 49, 72, 25 in 8-bit terms.
    const juce::Colour before50 = juce::Colour::fromFloatRGBA(0.192157f, 0.282353f, 0.098039f, 1.0f);
    bool listed = false;
    ASSERT_TRUE(answer_panel(JColourSelector::loadButton, [&](qor::FilePanelComponent &panel) {
        // What "save" wrote is among what the open panel offers.
        listed = panel.browser().isFileSuitable(juce::File(file));
        panel.browser().setFileName(juce::String(file));
        panel.confirmButton().triggerClick();
    })) << "the open panel opens";
    EXPECT_TRUE(listed);
    EXPECT_TRUE(close_to(picker->getSwatchColour(3), juce::Colour(255, 128, 0), 1))
        << text(picker->getSwatchColour(3));
    EXPECT_TRUE(close_to(shown_swatch(3), juce::Colour(255, 128, 0), 1)) << text(shown_swatch(3));
    EXPECT_TRUE(close_to(shown_swatch(50), before50, 1)) << "the file's own swatch 50: " << text(shown_swatch(50));
    // A load through the button marks the table for the write at quit, unlike the load at
    // start-up.
    EXPECT_TRUE(qor::swatches_changed());
}

// Whatever the panel or the file, a load that reads nothing leaves every
// swatch as it was and does not mark the table for the write at quit.
TEST_F(PickerFilePanels, CancelledPanelsAndBadFilesLeaveTheSwatches) {
    // The table has to start unmarked, or the later checks could not tell whether a failed load
    // marked it.
    ASSERT_FALSE(qor::swatches_changed());
    std::vector<juce::Colour> table;
    for (int i = 0; i < qor::kSwatchCount; i++)
        table.push_back(picker->getSwatchColour(i));
    // Checks the whole table, the change mark and one swatch on the screen, so a load that altered
    // any of these on its way to failing is caught.
    auto expect_unchanged = [&] {
        for (int i = 0; i < qor::kSwatchCount; i++)
            ASSERT_EQ(picker->getSwatchColour(i), table[size_t(i)]) << "swatch " << i;
        EXPECT_FALSE(qor::swatches_changed());
        EXPECT_TRUE(close_to(shown_swatch(8), table[8], 1));
    };

    ASSERT_TRUE(cancel_panel(JColourSelector::saveButton));
    // This has to come before the cases below, which put their own files in the same folder.
    EXPECT_TRUE(std::filesystem::is_empty(temp.dir)) << "a cancelled save writes nothing";
    ASSERT_TRUE(cancel_panel(JColourSelector::loadButton));
    expect_unchanged();

    struct Case {
        const char *name, *bytes;
    };
    // Several of these hold a valid red entry under the wrong key or in text that breaks off, so a
    // reader that took what it could would turn slot 0 red.
    const Case cases[] = {
        {"broken.qorswatches", R"({"swatches": [{"color": [1, 0, 0, 1]})"},
        {"empty.qorswatches", R"({"swatches": []})"},
        {"other.qorswatches", R"({"colors": [{"color": [1, 0, 0, 1]}]})"},
        {"scalar.qorswatches", R"({"swatches": 3})"},
        {"nothing.qorswatches", ""},
        {"binary.qorswatches", "\x89PNG\r\n\x1a\n\x00\x00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        temp.put(c.name, c.bytes);
        // A new capture for each case, so an error posted for an earlier file cannot count for
        // this one.
        qor::test::PostCapture posts;
        ASSERT_TRUE(choose_file(JColourSelector::loadButton, temp.full(c.name)));
        expect_unchanged();
        bool attributed = false;
        // One line must meet all three conditions: the error kind, the picker's owner and the
        // file's name. Other lines posted meanwhile do no harm.
        for (const auto &line : posts.lines())
            if (line.kind == 1 && line.owner == reinterpret_cast<object *>(owner) &&
                line.text.find(c.name) != std::string::npos)
                attributed = true;
        EXPECT_TRUE(attributed) << "an error naming the file, attributed to the picker's object";
    }
}


} // namespace
