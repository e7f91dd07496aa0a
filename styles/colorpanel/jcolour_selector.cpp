/*
** styles/colorpanel/jcolour_selector.cpp
** The picker: its parts by option, its layout, the colour kept in step
** with hue, saturation and brightness, the buttons, the sliders and the
** swatches.
*/
#include "styles/colorpanel/jcolour_selector.h"

#include "graphics/lookandfeel/system_font.h"
#include "styles/colorpanel/colorswatches.h"
#include "styles/colorpanel/colour_display_comp.h"
#include "styles/colorpanel/colour_text_button.h"
#include "styles/colorpanel/jcolour_component_slider.h"
#include "styles/colorpanel/jcolour_space_view.h"
#include "styles/colorpanel/jhue_selector_comp.h"
#include "styles/colorpanel/swatch_component.h"

#include "qor/filedialog.h"
#include "qor/fileformat.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/path.h"
#include "qor/translation.h"
#include "qor/types.h"

#include <algorithm>
#include <cstring>

namespace {

// The format the last picker chose; not saved.
int g_format = JColourSelector::formatUnit;

// The one file type handed to both the save and the open panel in chooseFile().
constexpr uint32_t kSwatchFileType = FOURCC('J', 'S', 'O', 'N');
constexpr const char *kSwatchSuffix = ".qorswatches";

// fromUTF8 because a translation may hold characters outside ASCII, which juce::String's
// constructor from a plain char pointer does not take.
juce::String translated(const char *text) { return juce::String::fromUTF8(str_tr(text)); }

} // namespace

int JColourSelector::getProcessFormat() { return g_format; }

// Parts whose option bit is clear stay null, and update(), resized() and the getters go by that or
// by the same bits. The closing update() brings the new parts in line with the starting colour,
// opaque white.
JColourSelector::JColourSelector(int opts, int gap, int spaceEdge) : options(opts), edgeGap(gap), format(g_format) {
    colour.getHSB(h, s, v);
    if (options & showSliders) {
        const char *names[] = {"red", "green", "blue", "alpha"};
        // All four sliders are made even without the alpha option, since update() and
        // sliderValueChanged() test only the first before using the rest. Alpha is then merely
        // hidden.
        for (int i = 0; i < 4; i++) {
            sliders[i] = std::make_unique<JColourComponentSlider>(translated(names[i]), *this);
            addChildComponent(*sliders[i]);
            sliders[i]->addListener(this);
        }
        for (int i = 0; i < 3; i++)
            sliders[i]->setVisible(true);
        sliders[3]->setVisible((options & showAlphaChannel) != 0);
    }
    if (options & showColourspace) {
        // Both views hold references to h, s and v, so they read each change in place, and
        // update() need only tell them to look again.
        colourSpace = std::make_unique<JColourSpaceView>(*this, h, s, v, spaceEdge);
        hueSelector = std::make_unique<JHueSelectorComp>(*this, h, s, v, spaceEdge);
        addAndMakeVisible(*colourSpace);
        addAndMakeVisible(*hueSelector);
    }
    if (options & showButtons) {
        const juce::String texts[] = {"0-255", "0-1", "hex", translated("store"), translated("load"),
                                      translated("save")};
        for (int i = 0; i < 6; i++) {
            buttons[i] = std::make_unique<ColourTextButton>(texts[i], i + 1);
            // The three formats and "store" keep a lit state, while "load" and "save" act once per
            // click.
            if (i < 4)
                buttons[i]->setClickingTogglesState(true);
            buttons[i]->addListener(this);
            addAndMakeVisible(*buttons[i]);
        }
        // Notifies, so buttonClicked() runs and applies the format. That handler reaches into all
        // three format buttons without a null test, so this has to follow the loop. Format 2
        // lights buttons[1].
        buttons[format - 1]->setToggleState(true, juce::sendNotification);
    }
    if (options & showColourAtTop) {
        preview = std::make_unique<ColourDisplayComp>(*this);
        addAndMakeVisible(*preview);
    }
    update();
}

JColourSelector::~JColourSelector() {
    for (auto &b : buttons)
        if (b)
            b->removeListener(this);
    for (auto &sl : sliders)
        if (sl)
            sl->removeListener(this);
}

JColourComponentSlider *JColourSelector::getSlider(int index) const {
    return index >= 0 && index < 4 ? sliders[index].get() : nullptr;
}

ColourTextButton *JColourSelector::getButton(int id) const { return id >= 1 && id <= 6 ? buttons[id - 1].get() : nullptr; }

// juce::OwnedArray returns null for an index out of range, so no test is needed here, but callers
// must expect null.
SwatchComponent *JColourSelector::getSwatch(int index) const { return swatchComponents[index]; }

// The cast picks the overload that takes alpha as a byte; the other takes a float from 0 to 1.
juce::Colour JColourSelector::withAlphaRule(juce::Colour c) const {
    return (options & showAlphaChannel) ? c : c.withAlpha(uint8_t(255));
}

// The early return also ends the echo from the sliders: update() sets them, they call back later
// with the same four bytes, and nothing differs any more. It also keeps h, s and v from being
// reread from rounded bytes after a hue or brightness drag.
void JColourSelector::setCurrentColour(juce::Colour newColour, bool beQuiet) {
    if (newColour == colour)
        return;
    colour = withAlphaRule(newColour);
    colour.getHSB(h, s, v);
    quiet = beQuiet;
    update();
}

// Hue, saturation and brightness carry no alpha, so it is taken over from the old colour.
void JColourSelector::rebuildFromHSV() { colour = juce::Colour(h, s, v, colour.getFloatAlpha()); }

// Compares against h and not the colour: on a grey or black the hue can move while the colour
// stays the same, and the marker must still follow. Clamping lets a drag run past the ends of the
// strip.
void JColourSelector::setHue(float newHue) {
    newHue = std::clamp(newHue, 0.0f, 1.0f);
    if (newHue == h)
        return;
    h = newHue;
    rebuildFromHSV();
    update();
}

// Leaves h alone, so dragging to black or grey and back returns to the same hue, which the
// colour's bytes alone could not give back.
void JColourSelector::setSV(float newS, float newV) {
    newS = std::clamp(newS, 0.0f, 1.0f);
    newV = std::clamp(newV, 0.0f, 1.0f);
    if (newS == s && newV == v)
        return;
    s = newS;
    v = newV;
    rebuildFromHSV();
    update();
}

// Also sets the format for pickers made later. Pickers already open keep their own.
void JColourSelector::setDisplayMode(int newFormat) {
    format = std::clamp(newFormat, 1, 3);
    g_format = format;
    for (auto &sl : sliders)
        if (sl && sl->isVisible())
            sl->updateText();
}

void JColourSelector::update() {
    // Asynchronous, so the callbacks come once all four values are set. A synchronous one after
    // red alone, going from 255,255,255 to 10,20,30, would make sliderValueChanged() pick
    // 10,255,255.
    if (sliders[0]) {
        sliders[0]->setValue(colour.getRed(), juce::sendNotificationAsync);
        sliders[1]->setValue(colour.getGreen(), juce::sendNotificationAsync);
        sliders[2]->setValue(colour.getBlue(), juce::sendNotificationAsync);
        sliders[3]->setValue(colour.getAlpha(), juce::sendNotificationAsync);
    }
    if (colourSpace) {
        colourSpace->updateIfNeeded();
        hueSelector->updateIfNeeded();
    }
    // Only the preview: the grey around it never changes, and the preview
    // covers its bounds, so the picker under it need not paint.
    if (preview)
        preview->repaint();
    // The flag silences one update only, so the next change is announced again.
    if (quiet)
        quiet = false;
    else
        sendChangeMessage();
}

// With no swatches, resized() reserves no room for them and makes no components. A subclass that
// has a table overrides this and the two methods below together.
int JColourSelector::getNumSwatches() { return 0; }

juce::Colour JColourSelector::getSwatchColour(int) { return juce::Colours::black; }

void JColourSelector::setSwatchColour(int, const juce::Colour &) {}

void JColourSelector::buttonStateChanged(juce::Button *) {}

void JColourSelector::chooseFile(bool saving) {
    // Swatch files are JSON text under their own suffix: without it the
    // open panel, which lists the type's suffixes, would hide what "save"
    // wrote.
    fileformat_add(gensym(kSwatchSuffix), gensym("JSON"), 0, gensym("Qor swatches"), nullptr);
    char name[PATH_FILENAME_MAX];
    int16_t path = 0;
    uint32_t type = 0;
    if (saving) {
        std::strncpy(name, "untitled.qorswatches", sizeof name);
        // strncpy leaves the text unterminated when the source fills the buffer.
        name[sizeof name - 1] = 0;
        if (saveasdialog_extended(name, &path, &type, &kSwatchFileType, 1) == QERR_NONE)
            swatches_write(name, path);
        return;
    }
    name[0] = 0;
    if (open_dialog(name, &path, &type, &kSwatchFileType, 1) != QERR_NONE)
        return;
    // A file that is no swatch file leaves the table as it was; marking it
    // changed would write the table over the user's own at quit.
    if (swatches_read(name, path) != QERR_NONE) {
        object_error(consoleOwner, "%s: no swatches read from this file", name);
        return;
    }
    // The current colour is unchanged here: update() announces the load to listeners, and
    // repaint() shows the new swatch colours.
    qor::swatches_mark_changed();
    update();
    repaint();
}

void JColourSelector::buttonClicked(juce::Button *b) {
    auto *button = dynamic_cast<ColourTextButton *>(b);
    if (!button)
        return;
    const int id = button->getId();
    if (id >= bytesButton && id <= hexButton) {
        // A click has already flipped the state by the time it arrives, so "on" means a newly
        // chosen format and "off" means the lit one was clicked again.
        if (button->getToggleState()) {
            // Must not notify: each button switched off would come back through this handler, take
            // the branch below and light itself again.
            for (int other = bytesButton; other <= hexButton; other++)
                if (other != id)
                    buttons[other - 1]->setToggleState(false, juce::dontSendNotification);
            setDisplayMode(id);
        } else {
            // The lit format stays lit: one format is always chosen.
            button->setToggleState(true, juce::dontSendNotification);
        }
    } else if (id == storeButton) {
        storeMode = button->getToggleState();
        if (!storeMode)
            repaint();
    } else if (id == loadButton) {
        chooseFile(false);
    } else if (id == saveButton) {
        chooseFile(true);
    }
}

// Whichever slider moved, the colour is rebuilt from all four, so a hidden alpha slider still
// supplies its value.
void JColourSelector::sliderValueChanged(juce::Slider *) {
    if (!sliders[0])
        return;
    auto byte = [](const std::unique_ptr<JColourComponentSlider> &sl) { return uint8_t(int(sl->getValue())); };
    setCurrentColour(juce::Colour(byte(sliders[0]), byte(sliders[1]), byte(sliders[2]), byte(sliders[3])), false);
}

// Storing takes one press: it ends store mode and leaves the current colour as it is. Switching
// the button off notifies buttonClicked(), which clears the mode and repaints.
void JColourSelector::swatchPressed(int index) {
    if (storeMode) {
        if (buttons[storeButton - 1])
            buttons[storeButton - 1]->setToggleState(false, juce::sendNotification);
        storeMode = false;
        setSwatchColour(index, withAlphaRule(colour));
        if (SwatchComponent *sw = swatchComponents[index])
            sw->repaint();
        return;
    }
    setCurrentColour(getSwatchColour(index), false);
}

void JColourSelector::mouseDown(const juce::MouseEvent &) {
    downX = getX();
    downY = getY();
}

// The drag distance is counted from the press, so it is added to the position saved there. With
// the picker at 100,50 and the mouse 30 right and 10 down, it goes to 130,60; adding to the
// current position would count earlier steps twice.
void JColourSelector::mouseDrag(const juce::MouseEvent &e) {
    if (!embedded)
        setTopLeftPosition(downX + e.getDistanceFromDragStartX(), downY + e.getDistanceFromDragStartY());
}

void JColourSelector::mouseUp(const juce::MouseEvent &) {}

int JColourSelector::visibleSliders() const { return (options & showAlphaChannel) ? 4 : 3; }

void JColourSelector::paint(juce::Graphics &g) {
    g.fillAll(backgroundColour());
    if (options & showSliders) {
        g.setColour(juce::Colours::black);
        g.setFont(qor::system_font(11.0f, false));
        for (auto &sl : sliders)
            if (sl && sl->isVisible())
                g.drawText(sl->getName() + ":", 0, sl->getY(), sl->getX() - 8, sl->getHeight(),
                           juce::Justification::centredRight, true);
    }
    // The frame only where the clip reaches the edge: most repaints are
    // of a slider or the preview, well inside it.
    // Whole-pixel fills: a drawn rectangle would build an edge table over
    // the whole picker on every repaint that reaches an edge.
    if (!embedded && !getLocalBounds().reduced(1).contains(g.getClipBounds())) {
        const int w = getWidth(), hgt = getHeight();
        g.setColour(juce::Colours::black);
        g.fillRect(0, 0, w, 1);
        g.fillRect(0, hgt - 1, w, 1);
        g.fillRect(0, 1, 1, hgt - 2);
        g.fillRect(w - 1, 1, 1, hgt - 2);
    }
}

// Works from the bottom up: swatches, buttons and sliders claim their heights first, and the
// square and strip take what is left. Then y walks down through the rows.
void JColourSelector::resized() {
    const int w = getWidth(), hgt = getHeight(), g = edgeGap;
    const int n = visibleSliders();
    const int k = getNumSwatches();
    // Rounds up to whole rows of eight, so 9 swatches take two rows, 44 pixels, plus a gap above
    // and below.
    const int swatchSpace = k < 1 ? 0 : 22 * ((k + 7) / 8) + 2 * g;
    // At most 30% of the height: with a gap of 4, four sliders want 92 pixels, but a picker 300
    // high gives 90, so each row is 22 and each slider 20.
    const int sliderSpace = (options & showSliders) ? std::min(g + 22 * n, hgt * 30 / 100) : 0;
    const int buttonSpace = (options & showButtons) ? g + 20 : 0;
    topSpace = (options & showColourAtTop) ? std::min(2 * g + 30, hgt * 20 / 100) : g;

    int y = topSpace;
    if (options & showColourspace) {
        const int stripWidth = std::min(w * 15 / 100, 50);
        const int squareWidth = w - stripWidth - g - 4;
        const int squareHeight = hgt - swatchSpace - sliderSpace - buttonSpace - g - topSpace;
        colourSpace->setBounds(g, topSpace, squareWidth, squareHeight);
        const int stripX = g + squareWidth + 4;
        // The strip ends one gap short of the right edge. At width 300 and gap 4 the square is 247
        // wide, and the strip runs from 255 to 296.
        hueSelector->setBounds(stripX, topSpace, w - g - stripX, squareHeight);
        y = hgt - swatchSpace - sliderSpace - buttonSpace - g;
    }
    if (options & showSliders) {
        const int row = std::max(4, sliderSpace / n);
        for (int i = 0; i < n; i++) {
            sliders[i]->setBounds(w * 20 / 100, y, w * 72 / 100, row - 2);
            y += row;
        }
    }
    if (options & showButtons) {
        const int by = y + g;
        buttons[0]->setBounds(2 * g, by, 47, 20);
        buttons[1]->setBounds(2 * g + 50, by, 37, 20);
        buttons[2]->setBounds(2 * g + 90, by, 37, 20);
        const int right = w - 2 * g - 150;
        for (int i = 0; i < 3; i++)
            buttons[3 + i]->setBounds(right + 50 * i, by, 47, 20);
        y += 2 * g + 20;
    }
    if (options & showColourAtTop)
        preview->setBounds(2 * g, 2 * g, w - 4 * g, topSpace - 4 * g);
    if (k >= 1)
        placeSwatches(y);
}

// The components are made here and not in the constructor, where the virtual getNumSwatches()
// would not yet reach a subclass. They are rebuilt only when the count changes; otherwise they are
// just moved.
void JColourSelector::placeSwatches(int y) {
    const int k = getNumSwatches();
    if (swatchComponents.size() != k) {
        swatchComponents.clear();
        for (int i = 0; i < k; i++)
            addAndMakeVisible(swatchComponents.add(new SwatchComponent(*this, i)));
    }
    // Eight columns between margins of 8: at width 300 a cell is 35 wide and its swatch 31.
    const int cell = (getWidth() - 16) / 8;
    int x = 8;
    y += edgeGap;
    for (int i = 0; i < k; i++) {
        swatchComponents[i]->setBounds(x + 2, y + 2, cell - 4, 18);
        if ((i + 1) % 8 == 0) {
            x = 8;
            y += 22;
        } else {
            x += cell;
        }
    }
}
