/*
** windows/dialogs/font_panel_component.cpp
** FontPanelComponent and its lists, slider and colours.
*/
#include "windows/dialogs/font_panel_component.h"
#include "platform/fonts/font_scan.h"

#include "qor/attr.h"
#include "qor/colors.h"
#include "qor/help.h"
#include "qor/jgraphics.h"
#include "qor/symbol.h"

#include <cmath>

namespace qor {

namespace {

// Builds the panel's three lists, size box and slider, and keeps them showing one current font. A
// choice in a list reaches the component through its model's listener, and the slider and size box
// call it directly; each route ends in handleFontChange, which updates the controls that differ
// and then sets the application object's attributes. Updates made by the code itself are kept
// silent, by the models' updating flag and by quiet notifications, so they do not come back as
// user choices. Colours come from one shared provider, which must be reread before the controls
// are recoloured.
constexpr int kLabelHeight = 26;
constexpr int kTypeAheadMs = 1000;
const char *const kStandardSizes[] = {"9",  "10", "11", "12", "13",  "14",  "18", "24",
                                      "36", "48", "64", "72", "96", "144", "288"};

// An id the colour table does not know (no theme loaded) draws in the
// fallback, so that text never lands on a background of its own colour.
juce::Colour named_colour(const char *name, juce::Colour fallback) {
    jrgba on{0, 0, 0, 1}, off{0, 0, 0, 1};
    if (jcolor_getcolor(gensym(name), &on, &off) != QERR_NONE)
        return fallback;
    return juce::Colour::fromFloatRGBA(float(on.red), float(on.green), float(on.blue),
                                       float(on.alpha));
}

// On Linux the toolkit's family and style names are the names users read.
juce::String localized_family(const juce::String &family) {
    // A face without a name of its own leaves the family name as given.
    auto face = juce::Font(family, 12.0f, juce::Font::plain).getTypefacePtr();
    return face && face->getName().isNotEmpty() ? face->getName() : family;
}

juce::String size_text(double size) {
    // Zero, negative and NaN sizes all fail this test and give empty text, which clears the size
    // box and matches no row.
    if (!(size > 0))
        return {};
    // Whole sizes lose the decimal so that they match the strings of the size list: 12 becomes
    // "12.0" and then "12", while 10.5 stays "10.5".
    juce::String s = juce::String::formatted("%.1f", size);
    return s.endsWith(".0") ? s.dropLastCharacters(2) : s;
}

object *application() { return static_cast<object *>(gensym("qor")->thing); }

void set_colours(juce::Label &label) {
    auto &p = FontPanelColorProvider::getInstance();
    label.setColour(juce::Label::textColourId, p.text);
    label.setColour(juce::Label::textWhenEditingColourId, p.text);
    label.setColour(juce::Label::backgroundColourId, p.stripe);
}

void set_colours(juce::ListBox &list, bool focused) {
    auto &p = FontPanelColorProvider::getInstance();
    list.setColour(juce::ListBox::backgroundColourId, p.background);
    // Without focus the outline takes the background colour, so it disappears while its thickness,
    // and so the layout, stays the same.
    list.setColour(juce::ListBox::outlineColourId, focused ? p.selection : p.background);
    list.repaint();
}

} // namespace

// ---- FontPanelColorProvider ----

FontPanelColorProvider *FontPanelColorProvider::instance = nullptr;

// Created on first use. JUCE deletes it at shutdown, as it does any DeletedAtShutdown object, and
// the destructor then clears the pointer.
FontPanelColorProvider &FontPanelColorProvider::getInstance() {
    if (!instance)
        instance = new FontPanelColorProvider();
    return *instance;
}

FontPanelColorProvider::FontPanelColorProvider() { initColors(); }

FontPanelColorProvider::~FontPanelColorProvider() {
    if (instance == this)
        instance = nullptr;
}

void FontPanelColorProvider::initColors() {
    background = named_colour("toolbar_background_active", juce::Colour(0xffe8e8e8));
    stripe = named_colour("refbar_stripe2", juce::Colour(0xffd0d0d0));
    text = named_colour("qorwindow_posttext", juce::Colours::black);
    selection = named_colour("inspector_selectedrow", juce::Colour(0xff9cc3e6));
}

// ---- StringArrayListBoxModel ----

const StringArrayListBoxModel::Translator StringArrayListBoxModel::identity =
    [](const juce::String &s) { return s; };

StringArrayListBoxModel::StringArrayListBoxModel(juce::ListBox &list,
                                                 const juce::StringArray &s,
                                                 const juce::Font &f, Translator t)
    : listBox(list), strings(s), translator(std::move(t)), font(f) {
    listBox.setModel(this);
}

StringArrayListBoxModel::~StringArrayListBoxModel() {
    // The list may have been given another model since, and that one must stay.
    if (listBox.getModel() == this)
        listBox.setModel(nullptr);
}

int StringArrayListBoxModel::getNumRows() { return strings.size(); }

void StringArrayListBoxModel::paintListBoxItem(int row, juce::Graphics &g, int width, int height,
                                               bool selected) {
    // JUCE may ask for rows below the last one to fill the visible area, so the row is checked
    // before it is used as an index.
    if (row < 0 || row >= strings.size())
        return;
    auto &p = FontPanelColorProvider::getInstance();
    if (selected)
        g.fillAll(p.selection);
    g.setColour(p.text);
    g.setFont(font);
    g.drawText(translator ? translator(strings[row]) : strings[row], 4, 0, width - 4, height,
               juce::Justification::centredLeft, true);
}

void StringArrayListBoxModel::selectedRowsChanged(int row) {
    // Set while setStrings or selectRowWithString changes the selection. Without it those calls
    // would be reported as user choices and run handleFontChange again from within itself.
    if (updating)
        return;
    // A cleared selection reaches the listeners as an empty string.
    const juce::String chosen = row >= 0 && row < strings.size() ? strings[row] : juce::String();
    listeners.call([&](Listener &l) { l.onIemSelected(this, chosen); });
}

// Replaces the rows and leaves none selected, since an old row number would now point at another
// string. Callers select the wanted row again afterwards.
void StringArrayListBoxModel::setStrings(const juce::StringArray &s, Translator t) {
    const juce::ScopedValueSetter<bool> quiet(updating, true);
    strings = s;
    translator = std::move(t);
    listBox.updateContent();
    listBox.deselectAllRows();
    listBox.repaint();
}

void StringArrayListBoxModel::selectRowWithString(const juce::String &string) {
    const juce::ScopedValueSetter<bool> quiet(updating, true);
    listBox.deselectAllRows();
    // The match is exact, including case, and is made on the stored strings, not on the translated
    // text. A string that is not in the list leaves nothing selected.
    const int row = strings.indexOf(string, false);
    if (row >= 0)
        listBox.selectRow(row);
}

// One letter, or the same letter repeated, steps through the names that begin with it. A longer
// mixed prefix narrows the search and may stay on the selected row. With Arial, Avenir and
// Baskerville and Arial selected, "a" gives Avenir and a second "a" wraps round to Arial, whereas
// "av" typed after reaching Avenir stays there.
int StringArrayListBoxModel::findNextRowClosestToString(const juce::String &prefix) const {
    const int count = strings.size();
    if (count == 0)
        return -1;
    int start = listBox.getLastRowSelected();
    if (start < 0 || start >= count)
        start = 0;
    juce::String wanted = prefix;
    const bool repeated =
        prefix.isNotEmpty() && prefix.containsOnly(juce::String::charToString(prefix[0]));
    if (repeated)
        wanted = juce::String::charToString(prefix[0]);
    else if (strings[start].startsWithIgnoreCase(wanted))
        return start;
    // Starts after the current row and wraps, visiting each other row once. The start row is also
    // the answer when nothing else matches, so a list with rows never yields -1.
    for (int i = (start + 1) % count; i != start; i = (i + 1) % count)
        if (strings[i].startsWithIgnoreCase(wanted))
            return i;
    return start;
}

// ---- FontPanelListBox ----

std::function<int64_t()> FontPanelListBox::clock = [] {
    return int64_t(juce::Time::getMillisecondCounter());
};

FontPanelListBox::FontPanelListBox() {
    setWantsKeyboardFocus(true);
    setOutlineThickness(1);
}

FontPanelListBox::~FontPanelListBox() = default;

bool FontPanelListBox::keyPressed(const juce::KeyPress &key) {
    const int64_t now = clock();
    // A pause of more than 1000 ms starts a new prefix; a key at exactly 1000 ms still extends the
    // old one.
    if (now - lastKeyTime > kTypeAheadMs)
        typed.clear();
    lastKeyTime = now;
    const juce::juce_wchar c = key.getTextCharacter();
    // Space counts as printable, so names of several words can be typed. Command and control
    // shortcuts, Delete and the arrow keys go on to the list box.
    const bool printable = c >= ' ' && c != 127 && !key.getModifiers().isCommandDown() &&
                           !key.getModifiers().isCtrlDown();
    auto *model = dynamic_cast<StringArrayListBoxModel *>(getModel());
    if (!printable || !model)
        return juce::ListBox::keyPressed(key);
    typed += juce::String::charToString(c);
    const int row = model->findNextRowClosestToString(typed);
    if (row >= 0) {
        // Selecting the row notifies the model, so type-ahead reports the font just as a click
        // does.
        selectRow(row);
        scrollToEnsureRowIsOnscreen(row);
    }
    return true;
}

void FontPanelListBox::focusGained(FocusChangeType) { set_colours(*this, true); }

void FontPanelListBox::focusLost(FocusChangeType) { set_colours(*this, false); }

// ---- FontPanelSlider ----

FontPanelSlider::FontPanelSlider()
    : juce::Slider(juce::Slider::LinearVertical, juce::Slider::NoTextBox) {
    // The slider covers whole sizes from 1 to 100 only; larger sizes can still come from the list,
    // the entry box or the service.
    setRange(1, 100, 1);
    setWantsKeyboardFocus(true);
    setMouseClickGrabsKeyboardFocus(true);
    setLookAndFeel(&FontPanelColorProvider::getInstance().lookAndFeel);
}

void FontPanelSlider::paint(juce::Graphics &g) {
    juce::Slider::paint(g);
    auto &p = FontPanelColorProvider::getInstance();
    g.setColour(hasKeyboardFocus(true) ? p.selection : p.background);
    g.drawRect(getLocalBounds(), 2);
}

bool FontPanelSlider::keyPressed(const juce::KeyPress &key) {
    if (key.getKeyCode() == juce::KeyPress::upKey) {
        // The notification is asynchronous, so the new size reaches the component from the message
        // loop after this key press has been handled.
        setValue(getValue() + 1, juce::sendNotificationAsync);
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::downKey) {
        if (getValue() > 1)
            setValue(getValue() - 1, juce::sendNotificationAsync);
        return true;
    }
    return juce::Slider::keyPressed(key);
}

// ---- FontPanelComponent ----

FontPanelComponent::FontPanelComponent()
    : panelFont(juce::String::fromUTF8(systemfontsym()->name), 14.0f, juce::Font::plain),
      familyLabel({}, "Family"), typefaceLabel({}, "Typeface"), sizeLabel({}, "Size") {
    auto &provider = FontPanelColorProvider::getInstance();
    for (juce::Label *label : {&familyLabel, &typefaceLabel, &sizeLabel})
        label->setFont(panelFont.boldened());
    sizeBox.setFont(panelFont);
    // A single click starts editing, and losing focus keeps the typed text instead of discarding
    // it.
    sizeBox.setEditable(true, false, false);
    sizeBox.setJustificationType(juce::Justification::centred);
    sizeBox.setLookAndFeel(&provider.lookAndFeel);
    sizeBox.addListener(this);
    sizeSlider.addListener(this);

    // The names must be collected first, because the family model copies them when it is built.
    populateTypefaceNamesArrays();
    familyModel = std::make_unique<StringArrayListBoxModel>(familyListBox, allNames, panelFont,
                                                            localized_family);
    typefaceModel = std::make_unique<StringArrayListBoxModel>(
        typefaceListBox, juce::StringArray(), panelFont, StringArrayListBoxModel::identity);
    sizeModel = std::make_unique<StringArrayListBoxModel>(
        sizeListBox, juce::StringArray(kStandardSizes, int(std::size(kStandardSizes))), panelFont,
        StringArrayListBoxModel::identity);
    for (auto *model : {familyModel.get(), typefaceModel.get(), sizeModel.get()})
        model->addListener(this);

    initColors();
    for (juce::Component *c : std::initializer_list<juce::Component *>{
             &familyLabel, &familyListBox, &typefaceLabel, &typefaceListBox, &sizeLabel, &sizeBox,
             &sizeListBox, &sizeSlider})
        addAndMakeVisible(c);
    // Each item takes a minimum, maximum and preferred width. The negative value is a share of the
    // whole, so the family column prefers half the width while the others prefer 150 and 100
    // pixels.
    layout.setItemLayout(0, 100, 2000, -0.5);
    layout.setItemLayout(1, 50, 150, 150);
    layout.setItemLayout(2, 40, 100, 100);
    // Setting the size calls resized(), which needs the layout items above to be in place.
    setSize(400, 300);
}

FontPanelComponent::~FontPanelComponent() {
    // The look and feel belongs to the provider, so both controls let go of it before they are
    // destroyed.
    sizeBox.setLookAndFeel(nullptr);
    sizeSlider.setLookAndFeel(nullptr);
    // The models go while their lists still stand.
    familyModel.reset();
    typefaceModel.reset();
    sizeModel.reset();
}

// Fills the two name lists but does not touch the family model, which takes them up at
// construction or when setFixedWidthOnly changes the flag.
void FontPanelComponent::populateTypefaceNamesArrays() {
    qor::font_scan_wait();
    allNames = juce::Font::findAllTypefaceNames();
    fixedWidthNames.clear();
    for (const auto &name : allNames)
        if (jfont_isfixedwidth(name.toRawUTF8()))
            fixedWidthNames.add(name);
}

void FontPanelComponent::setFixedWidthOnly(bool flag) {
    if (flag == fixedWidthOnly)
        return;
    fixedWidthOnly = flag;
    familyModel->setStrings(flag ? fixedWidthNames : allNames, StringArrayListBoxModel::identity);
    // The new rows start unselected. If the current family is not among them no row is selected,
    // yet currentFamily keeps its value.
    familyModel->selectRowWithString(currentFamily);
}

void FontPanelComponent::setSelection(const juce::String &family, const juce::String &style,
                                      bool fixedWidth, double size) {
    // The filter comes first so that the family is looked up in the list that will be on show.
    setFixedWidthOnly(fixedWidth);
    handleFontChange(family, style, false, size);
}

// Compares each part with the current font and updates only the controls whose part changed. With
// notify set, the name and size are then sent even if nothing differed. An empty family or a size
// that is not above 0 is shown but not sent.
void FontPanelComponent::handleFontChange(const juce::String &family, const juce::String &style,
                                          bool notify, double size) {
    if (family != currentFamily) {
        // The translator captures the family by value because the model keeps it and calls it at
        // every later paint.
        typefaceModel->setStrings(juce::Font::findAllTypefaceStyles(family),
                                  [family](const juce::String &s) {
                                      auto face = juce::Font(family, s, 12.0f).getTypefacePtr();
                                      return face && face->getStyle().isNotEmpty()
                                                 ? face->getStyle()
                                                 : s;
                                  });
        familyModel->selectRowWithString(family);
        // Refilling the typeface list dropped its selection, so the style is selected again here
        // even when it did not change.
        typefaceModel->selectRowWithString(style);
        currentFamily = family;
    }
    if (style != currentStyle) {
        currentStyle = style;
        typefaceModel->selectRowWithString(style);
    }
    if (!(size == currentSize)) {
        // A size of 144 puts the slider at its limit of 100. Staying quiet keeps that 100 from
        // coming back as the chosen size.
        sizeSlider.setValue(size, juce::dontSendNotification);
        const juce::String text = size_text(size);
        sizeBox.setText(text, juce::dontSendNotification);
        sizeModel->selectRowWithString(text);
        currentSize = size;
    }
    if (!notify)
        return;
    object *app = application();
    if (!app)
        return;
    juce::String name = currentFamily;
    // The style is joined to the family: "Helvetica" with "Bold" is sent as "Helvetica Bold", and
    // with "Regular" or no style as "Helvetica".
    if (!currentStyle.equalsIgnoreCase("Regular") && currentStyle.isNotEmpty())
        name << " " << currentStyle;
    if (currentFamily.isNotEmpty())
        object_attr_setsym(app, gensym("fontpanelfontname"), gensym(name.toRawUTF8()));
    if (currentSize > 0)
        object_attr_setfloat(app, gensym("fontpanelfontsize"), currentSize);
}

// The model tells which column was used; the other two parts are passed on unchanged.
void FontPanelComponent::onIemSelected(StringArrayListBoxModel *model, const juce::String &s) {
    if (model == familyModel.get())
        handleFontChange(s, currentStyle, true, currentSize);
    else if (model == typefaceModel.get())
        handleFontChange(currentFamily, s, true, currentSize);
    else if (model == sizeModel.get())
        handleFontChange(currentFamily, currentStyle, true, s.getDoubleValue());
}

void FontPanelComponent::sliderValueChanged(juce::Slider *slider) {
    if (slider == &sizeSlider && slider->getValue() != currentSize)
        handleFontChange(currentFamily, currentStyle, true, slider->getValue());
}

void FontPanelComponent::labelTextChanged(juce::Label *label) {
    // Text that does not begin with a number reads as 0, which empties the box and sends no size.
    if (label == &sizeBox)
        handleFontChange(currentFamily, currentStyle, true, label->getText().getDoubleValue());
}

void FontPanelComponent::editorShown(juce::Label *, juce::TextEditor &editor) {
    // The label makes a new editor for each edit, so the colours are set every time one opens.
    auto &p = FontPanelColorProvider::getInstance();
    editor.setColour(juce::TextEditor::highlightColourId, p.selection);
    editor.setColour(juce::TextEditor::focusedOutlineColourId, p.selection);
    editor.setColour(juce::TextEditor::highlightedTextColourId, p.text);
    editor.setColour(juce::CaretComponent::caretColourId, p.text);
    editor.setJustification(juce::Justification::centred);
}

void FontPanelComponent::initColors() {
    for (juce::Label *label : {&familyLabel, &typefaceLabel, &sizeLabel, &sizeBox})
        set_colours(*label);
    for (FontPanelListBox *list : {&familyListBox, &typefaceListBox, &sizeListBox})
        set_colours(*list, list->hasKeyboardFocus(true));
}

void FontPanelComponent::notifyColorThemeChanged() {
    // The provider goes first, since the controls copy their colours from it.
    FontPanelColorProvider::getInstance().initColors();
    initColors();
    repaint();
}

void FontPanelComponent::resized() {
    juce::Component *columns[] = {&familyListBox, &typefaceListBox, &sizeListBox};
    // The columns lie side by side below the labels, each stretched to the full remaining height.
    layout.layOutComponents(columns, 3, 0, kLabelHeight, getWidth(), getHeight() - kLabelHeight,
                            false, true);
    // The size column is shared by the entry box, the list and the slider.
    const auto size = sizeListBox.getBounds();
    juce::Label *labels[] = {&familyLabel, &typefaceLabel, &sizeLabel};
    // The labels are placed while the size list still has the whole column, so the "Size" label
    // spans the list and the slider.
    for (int i = 0; i < 3; ++i)
        labels[i]->setBounds(columns[i]->getX() + 4, 0, columns[i]->getWidth(), kLabelHeight);
    const int x = size.getX(), y = size.getY(), w = size.getWidth(), h = size.getHeight();
    // In a size column 100 wide and 274 high, e is 26, f is 40 and r is 248. The list becomes 60
    // by 248, and the slider, inset by 10 on each side, 20 by 228. The limits keep widths and
    // heights from going negative in a very small window.
    const int e = std::min(h, kLabelHeight);
    const int f = std::min(w, 40);
    const int r = h - e;
    sizeBox.setBounds(x, y, w, e);
    sizeListBox.setBounds(x, y + e, std::max(0, w - f), std::max(0, r));
    sizeSlider.setBounds(x + w - f + 10, y + e + 10, std::max(0, f - 20), std::max(0, r - 20));
}

} // namespace qor
