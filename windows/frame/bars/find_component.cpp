/*
** windows/frame/bars/find_component.cpp
** The find bar: building it, its messages to the find master, layout and
** background.
*/
#include "windows/frame/bars/find_component.h"

#include "files/translation/translation_string.h"
#include "graphics/lookandfeel/qor_look_and_feel.h"
#include "graphics/lookandfeel/system_font.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "qor/message.h"
#include "qor/symbol.h"

namespace {

// Lays out a search field, buttons and two result labels in one bar, and reports what the user
// does to a master object as named messages. The bar does no searching itself: the master hears of
// a change, reads the text and sets the result texts and button states through the setters. Widths
// depend on fonts and label texts, so a new result text triggers a fresh layout.
std::unique_ptr<UnderlinedButton> text_button(const char *text, juce::Button::Listener *bar) {
    auto b = std::make_unique<UnderlinedButton>(String_tr(text), juce::URL());
    b->setColour(juce::HyperlinkButton::textColourId, qor::theme_colour("toolbar_searchbar_text"));
    b->addListener(bar);
    return b;
}

using ResultMethod = void (*)(object *master, double x, double y);

} // namespace

// All children are built here, even a "Select All" that is not shown, because the layout measures
// it in either case.
FindComponent::FindComponent(bool showSelectAll)
    : field_(std::make_unique<ClearableTextEditor>(false)),
      select_all_(text_button("Select All", this)), prev_(text_button("Prev", this)),
      next_(text_button("Next", this)), done_(std::make_unique<CloseButton>(String_tr("Done"))),
      result1_(std::make_unique<FindComponentLabel>("TopResults", juce::String(), this)),
      result2_(std::make_unique<FindComponentLabel>("SubpatcherResults", juce::String(), this)),
      select_all_shown_(showSelectAll) {
    field_->setBackgroundColour(qor::theme_colour("toolbar_searchbar_background"));
    field_->setTextColour(qor::theme_colour("toolbar_searchbar_text"));
    field_->setMagnifyingGlassColour(qor::theme_colour("toolbar_searchbar_text"));
    field_->setHighlightBackgroundColour(qor::theme_colour("toolbar_searchbar_hilite"));
    field_->setEmptyTextColour(qor::theme_colour("toolbar_searchbar_emptytext"));
    field_->setHasClearButton(true);
    field_->setHasMagnifyingGlass(false);
    field_->setMargins(5, 1);
    // The field already listens to its own editor; the bar is a second listener, so both hear each
    // change of text.
    field_->getEditor()->addListener(this);
    field_->addClearableTextEditorListener(this);
    const juce::Colour bar = qor::theme_colour("patcher_inactive_tab");
    done_->setColours(bar, bar.darker(0.2f), bar.brighter(0.2f));
    done_->addListener(this);
    result2_->setFont(result2_->getFont().withStyle(juce::Font::underlined));
    addAndMakeVisible(*result1_);
    addAndMakeVisible(*result2_);
    addAndMakeVisible(*field_);
    if (select_all_shown_)
        addAndMakeVisible(*select_all_);
    addAndMakeVisible(*prev_);
    addAndMakeVisible(*next_);
    addAndMakeVisible(*done_);
    // Comes last because a change of size runs resized(), which uses all the children. The width
    // stays 0 until the owner sets it.
    setBounds(0, 0, 0, barHeight);
}

FindComponent::~FindComponent() {
    // field_ owns the editor, so the bar unregisters while the editor still exists.
    field_->getEditor()->removeListener(this);
    result1_.reset();
    result2_.reset();
    select_all_.reset();
    prev_.reset();
    next_.reset();
    done_.reset();
    field_.reset();
}

// Messages without arguments go through here; with no master they are silently dropped.
void FindComponent::send(const char *message) const {
    if (master_)
        object_method(master_, gensym(message));
}

void FindComponent::textEditorTextChanged(juce::TextEditor &) { send("findtextchanged"); }
void FindComponent::textEditorReturnKeyPressed(juce::TextEditor &) {
    send("findreturnkeypressed");
}
// Escape in the field sends the same message as the "Done" button, so the master needs one handler
// for both.
void FindComponent::textEditorEscapeKeyPressed(juce::TextEditor &) { send("finddoneclicked"); }
void FindComponent::textEditorFocusLost(juce::TextEditor &) {}

void FindComponent::buttonClicked(juce::Button *button) {
    if (button == done_.get())
        send("finddoneclicked");
    else if (button == select_all_.get())
        send("findselectallclicked");
    else if (button == next_.get())
        send("findnextclicked");
    else if (button == prev_.get())
        send("findprevclicked");
}

// Does not use send() because the handler also gets a position: the lower left corner of the label
// on the screen. A label other than the bar's two, or a master without the method, is ignored.
void FindComponent::resultLabelClicked(FindComponentLabel *label) {
    if (!master_ || (label != result1_.get() && label != result2_.get()))
        return;
    symbol *name = gensym(label == result1_.get() ? "findresults1clicked" : "findresults2clicked");
    method m = object_getmethod(master_, name);
    if (!m)
        return;
    // The cast checks nothing: the master's method must really take an object pointer and two
    // doubles and return nothing.
    auto fn = reinterpret_cast<ResultMethod>(reinterpret_cast<void (*)()>(m));
    const juce::Rectangle<int> r = label->getScreenBounds();
    fn(master_, double(r.getX()), double(r.getBottom()));
}

void FindComponent::setSelectAllVisible(bool visible) {
    if (visible)
        addAndMakeVisible(*select_all_);
    else
        removeChildComponent(select_all_.get());
    select_all_shown_ = visible;
    resized();
}

void FindComponent::activateFind(bool activate) {
    if (!activate)
        return;
    juce::TextEditor *editor = field_->getEditor();
    // With the old text selected, typing starts a new search term. Passing false to activateFind
    // does nothing.
    editor->selectAll();
    editor->grabKeyboardFocus();
}

juce::String FindComponent::getFindText() const { return field_->getEditor()->getText(); }

void FindComponent::setFindText(const juce::String &text) {
    // False keeps this from sending "findtextchanged" to the master. The field is not told either,
    // so it is repainted, and its paint() works out the clear button anew.
    field_->getEditor()->setText(text, false);
    field_->repaint();
}

void FindComponent::setFindResult1Text(const juce::String &text) {
    result1_->setText(text, juce::dontSendNotification);
    resized();
}

void FindComponent::setFindResult2Text(const juce::String &text) {
    result2_->setText(text, juce::dontSendNotification);
    resized();
}

// The field and "Done" stay usable, so the user can still change the text or leave.
void FindComponent::setFindEnablement(bool enabled) {
    select_all_->setEnabled(enabled);
    next_->setEnabled(enabled);
    prev_->setEnabled(enabled);
}

void FindComponent::layoutButtons(int height) {
    const juce::Font font = qor::system_font(14.0f, true);
    for (UnderlinedButton *b : {select_all_.get(), prev_.get(), next_.get()}) {
        // The font and height are set before the width is fitted, since fitting measures the text
        // in that font and keeps the height. False stops the font from scaling with the button.
        b->setFont(font, false, juce::Justification::centredLeft);
        b->setSize(b->getWidth(), height);
        b->changeWidthToFitText();
    }
    done_->setSize(13, 13);
}

// The hidden "Select All" still counts, so the field does not jump when
// the button comes and goes.
int FindComponent::searchFieldWidth() const {
    // Needs the widths that layoutButtons has just set. A bar of 900 whose buttons take 260 leaves
    // 600, so the field gets 200. The steps meet at the limits: 300 / 3 is the minimum of 100, and
    // 752 / 3 rounds down to the maximum of 250.
    const int free = getWidth() - 40 - select_all_->getWidth() - next_->getWidth() -
                     prev_->getWidth() - done_->getWidth();
    if (free > 752)
        return 250;
    if (free >= 300)
        return free / 3;
    return 100;
}

void FindComponent::resized() {
    const int w = getWidth(), hh = getHeight(), h = hh - 6;
    layoutButtons(h);
    const int fw = searchFieldWidth();
    field_->setBounds(5, 3, fw, h);
    result1_->changeWidthToFitText(h);
    result2_->changeWidthToFitText(h);
    done_->setTopLeftPosition(w - 5 - done_->getWidth(), hh / 2 - done_->getHeight() / 2);
    const int sa = select_all_->getWidth();
    // Neighbours stand 5 apart. With a field of 200, "Select All" 70 and "Prev" 40 wide, the three
    // buttons start at 210, 285 and 330.
    select_all_->setTopLeftPosition(fw + 10, 3);
    prev_->setTopLeftPosition(fw + sa + 15, 3);
    next_->setTopLeftPosition(fw + sa + prev_->getWidth() + 20, 3);
    result2_->setTopLeftPosition(w - 5 - result2_->getWidth(), 2);
    // Placed after result2_, whose left edge is where this label ends.
    result1_->setTopLeftPosition(result2_->getX() - result1_->getWidth(), 2);
}

void FindComponent::paint(juce::Graphics &g) {
    // The cast is only a test: under another look and feel the bar paints no background.
    if (dynamic_cast<QorLookAndFeel *>(&getLookAndFeel()))
        QorLookAndFeel::paintBarBackground(g, getWidth(), getHeight());
}
