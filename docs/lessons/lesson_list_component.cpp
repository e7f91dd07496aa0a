/*
** docs/lessons/lesson_list_component.cpp
** What the lesson list shows: `LessonList` paints a row from the box's
** answers (the background by parity, the new badge, title, description
** with its time, state and date, the cover, and the play or download
** button on the row under the pointer), and `LessonListComponent` holds
** the list box and follows the pointer over it.
*/
#include "docs/lessons/lesson_list.h"

#include "docs/lessons/lesson.h"

#include "graphics/lookandfeel/theme_colour.h"
#include "graphics/surface/image_surface.h"
#include "graphics/svg/drawable_remapper.h"

#include "qor/jgraphics.h"
#include "qor/message.h"

#include <memory>

namespace {

// Paints the lesson rows and turns pointer events into hover state and clicks. The list box calls
// the model to paint a row, and the model asks the box object for that row's texts, cover and
// state by message. Mouse events from the list and its children reach `LessonListComponent`, which
// converts them to list coordinates and passes them to `handleMouse`; that updates the hover
// fields and repaints, and the next paint draws the button from them. A release over a row is
// reported back to the box.
constexpr int kRowHeight = 100;

symbol *sym(const char *name) { return gensym(name); }

juce::Font system_font(bool bold) {
    return juce::Font(qor::lesson_fontname(), 13.0f, bold ? juce::Font::bold : juce::Font::plain);
}

juce::Colour state_colour(qlong state) {
    jrgba c{0, 0, 0, 1};
    lesson_colorforstate(state, &c);
    return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

// Owns copies of the row's texts, so it stays valid after the box reuses its buffers for another
// row.
struct Item {
    juce::Image image;
    juce::String title, description, statetext, datetext;
    qlong state = 0, isnew = 0;
};

// The box's answer for the row, texts empty where it gives none.
Item get_item(object *owner, int row) {
    t_jsurface *surface = nullptr;
    const char *title = "", *description = "", *statetext = "", *datetext = "";
    Item item;
    // The row travels as a pointer-sized integer. The presets above matter: for a row without a
    // lesson the box leaves the texts and the surface untouched.
    object_method(owner, sym("getitem"), reinterpret_cast<void *>(qlong(row)), &surface, &title, &description,
                  &statetext, &datetext, &item.state, &item.isnew);
    item.title = juce::String::fromUTF8(title ? title : "");
    item.description = juce::String::fromUTF8(description ? description : "");
    item.statetext = juce::String::fromUTF8(statetext ? statetext : "");
    item.datetext = juce::String::fromUTF8(datetext ? datetext : "");
    if (surface)
        item.image = jgraphics_image_from_surface(surface);
    return item;
}

// The text wraps at `width`; `at` then places the finished layout.
void draw_layout(juce::Graphics &g, const juce::AttributedString &text, float width, juce::Rectangle<float> at,
                 bool balanced) {
    juce::TextLayout layout;
    if (balanced)
        layout.createLayoutWithBalancedLineLengths(text, width);
    else
        layout.createLayout(text, width);
    layout.draw(g, at);
}

void draw_badge(juce::Graphics &g) {
    void *found = nullptr;
    jsvg_load_drawable(sym("novel.svg"), &found);
    auto *drawable = static_cast<juce::Drawable *>(found);
    if (!drawable)
        return;
    DrawableRemapper remap(drawable);
    remap.setSingleMapColor(juce::Colours::red);
    if (std::unique_ptr<juce::Drawable> red = remap.createRemappedCopy())
        red->drawWithin(g, juce::Rectangle<float>(9, 8, 25, 25), juce::RectanglePlacement::centred, 1.0f);
}

// The circle is 45 across, starting 87 from the right edge and 25 down. `handleMouse` tests the
// same square, so the two must change together. State 4 gets a triangle pointing down, other
// states one pointing right.
void draw_button(juce::Graphics &g, int w, qlong state, bool over) {
    const juce::Rectangle<float> circle(float(w - 87), 25, 45, 45);
    g.setColour(juce::Colours::white.withAlpha(over ? 0.9f : 0.64f));
    g.fillEllipse(circle);
    g.setColour(juce::Colours::darkgrey);
    g.drawEllipse(circle, 5);
    juce::Path triangle;
    const float fw = float(w);
    if (state == 4)
        triangle.addTriangle(fw - 77, 42, fw - 65, 58, fw - 53, 42);
    else
        triangle.addTriangle(fw - 70, 38, fw - 53, 48, fw - 70, 58);
    g.fillPath(triangle);
}

} // namespace

int LessonList::getNumRows() {
    qlong count = 0;
    object_method(owner_, sym("getitemcount"), &count);
    return int(count);
}

void LessonList::paintListBoxItem(int row, juce::Graphics &g, int w, int h, bool) {
    // Kept for `handleMouse`, which needs the painted width to find the button.
    rowwidth_ = w;
    g.setColour(qor::theme_colour(row % 2 == 0 ? "lessonbrowser_row2_background" : "lessonbrowser_row1_background"));
    g.fillRect(0, 0, w, h);
    const juce::Font plain = system_font(false), bold = system_font(true);
    const Item item = get_item(owner_, row);
    // The badge covers x from 9 to 34, so a new lesson's title starts at 37 instead of 17.
    const int tx = item.isnew ? 37 : 17;
    if (item.isnew)
        draw_badge(g);
    const juce::Colour text = qor::theme_colour("patcherbrowser_results_textcolor");

    juce::AttributedString title;
    title.setJustification(juce::Justification::centredLeft);
    title.append(item.title, bold, text);
    // The text stops 10 short of the cover: in a row 500 wide the title runs from 17 to 360, and
    // the cover starts at 370. The description and status, 157 narrower than the row, end at 360
    // too.
    draw_layout(g, title, float(w - 140 - tx), {float(tx), 10, float(w - 140 - tx), 20}, true);

    juce::AttributedString description;
    description.setJustification(juce::Justification::centredLeft);
    description.append(item.description, plain, text);
    draw_layout(g, description, float(w - 157), {17, 30, float(w - 157), 40}, false);

    juce::AttributedString status;
    status.setJustification(juce::Justification::centredLeft);
    status.append(item.statetext, item.state == 0 || item.state == 4 ? plain : bold, state_colour(item.state));
    if (item.datetext.isNotEmpty()) {
        status.append("  ", plain);
        status.append(item.datetext, plain, text);
    }
    draw_layout(g, status, float(w - 157), {17, 70, float(w - 157), 20}, false);

    if (item.image.isValid())
        g.drawImageWithin(item.image, w - 130, 0, 130, h, juce::RectanglePlacement::centred);
    // Drawn last so that it lies over the cover. State 5 gets no button.
    if (row == hover_ && item.state != 5)
        draw_button(g, w, item.state, overbutton_ != 0);
}

// Off the list, or below its last row, the hover is cleared. Over a row, a repaint comes only when
// the row, press or button state changes, so plain movement costs nothing. The whole list is
// repainted because the row left behind must lose its button.
void LessonList::handleMouse(juce::ListBox &list, juce::Point<int> at, bool pressed) {
    if (!list.getLocalBounds().contains(at)) {
        hover_ = -1;
        pressed_ = overbutton_ = 0;
        list.repaint();
        return;
    }
    const int row = list.getRowContainingPosition(at.x, at.y);
    // The count is asked of the box anew, so a row that its filter has since dropped is not
    // hovered.
    if (row >= 0 && row < getNumRows()) {
        const juce::Rectangle<int> bounds = list.getRowPosition(row, true);
        const juce::Point<int> in = at - bounds.getPosition();
        // In a row 400 wide the button takes x from 313 to 357 and y from 25 to 69. Before the
        // first paint the width is 0 and no point inside the row can match.
        const unsigned char over =
            in.x >= rowwidth_ - 87 && in.x < rowwidth_ - 42 && in.y >= 25 && in.y < 70 ? 1 : 0;
        const unsigned char press = pressed ? 1 : 0;
        if (row != hover_ || press != pressed_ || over != overbutton_) {
            hover_ = row;
            pressed_ = press;
            overbutton_ = over;
            list.repaint();
        }
    } else if (hover_ != -1) {
        hover_ = -1;
        pressed_ = overbutton_ = 0;
        list.repaint();
    }
}

// `model_` is declared before `list_`, so it is built first and outlives the list box that points
// to it.
LessonListComponent::LessonListComponent(object *box) : model_(box), list_({}, &model_), box_(box) {
    list_.setRowHeight(kRowHeight);
    // Rows are clicked, never typed at: the keys stay with the window, so
    // its key commands (the Quit chord among them) still reach the program.
    list_.setWantsKeyboardFocus(false);
    list_.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(list_);
    // Nested children are included, since the pointer is usually over a row component and not the
    // list box itself.
    list_.addMouseListener(this, true);
}

LessonListComponent::~LessonListComponent() { list_.removeMouseListener(this); }

// An event's position is relative to whichever child received it, so it is converted before any
// row is looked up.
juce::Point<int> LessonListComponent::inList(const juce::MouseEvent &e) const {
    return e.getEventRelativeTo(const_cast<juce::ListBox *>(&list_)).getPosition();
}

void LessonListComponent::mouseMove(const juce::MouseEvent &e) { model_.handleMouse(list_, inList(e), false); }
void LessonListComponent::mouseEnter(const juce::MouseEvent &e) { model_.handleMouse(list_, inList(e), false); }
// Leaving one row's component for another also arrives here; the position, not the event, decides
// whether the hover ends.
void LessonListComponent::mouseExit(const juce::MouseEvent &e) { model_.handleMouse(list_, inList(e), false); }
void LessonListComponent::mouseDown(const juce::MouseEvent &e) { model_.handleMouse(list_, inList(e), true); }

// The release updates the hover first, so one outside the list sends no click, and after a drag
// the row under the release counts, not the one pressed. A release anywhere on the row will do, on
// the button or off it.
void LessonListComponent::mouseUp(const juce::MouseEvent &e) {
    const juce::Point<int> at = inList(e);
    model_.handleMouse(list_, at, false);
    if (model_.hoverRow() != -1)
        object_method(box_, sym("itemclicked"), reinterpret_cast<void *>(qlong(model_.hoverRow())),
                      reinterpret_cast<void *>(qlong(at.x)), reinterpret_cast<void *>(qlong(at.y)));
}

void LessonListComponent::resized() { list_.setBounds(getLocalBounds()); }

// `updateContent` has to come before the scroll, as it makes the list box ask for its row count
// again. The closing repaint covers rows whose lessons changed while the count stayed the same.
void LessonListComponent::updateList() {
    list_.deselectAllRows();
    list_.updateContent();
    list_.scrollToEnsureRowIsOnscreen(0);
    list_.repaint();
}
