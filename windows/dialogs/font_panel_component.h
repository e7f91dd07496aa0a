/*
** windows/dialogs/font_panel_component.h
** FontPanelComponent: what the "Fonts" window shows: family, typeface and
** size columns, a size entry box and a size slider. It shows the font the
** font panel service hands it and reports the user's choice on the
** application object as "fontpanelfontname" (symbol) and
** "fontpanelfontsize" (float64). Sizes are doubles in points, as the
** service's "fontsize" attributes are. Colours come from the named
** interface colours and follow a change of colour theme.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace qor {

// The four named colours the panel draws with, read once and again on a
// change of theme.
class FontPanelColorProvider : public juce::DeletedAtShutdown {
public:
    static FontPanelColorProvider &getInstance();
    ~FontPanelColorProvider() override;
    void initColors();

    juce::LookAndFeel_V4 lookAndFeel;
    juce::Colour background, stripe, text, selection;

private:
    FontPanelColorProvider();
    static FontPanelColorProvider *instance;
};

// A list of strings shown through a translator (the name the user reads),
// telling its listeners which string the user chose.
class StringArrayListBoxModel : public juce::ListBoxModel {
public:
    using Translator = std::function<juce::String(const juce::String &)>;
    static const Translator identity;

    struct Listener {
        virtual ~Listener() = default;
        virtual void onIemSelected(StringArrayListBoxModel *model, const juce::String &string) = 0;
    };

    StringArrayListBoxModel(juce::ListBox &list, const juce::StringArray &strings,
                            const juce::Font &font, Translator translator);
    ~StringArrayListBoxModel() override;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height,
                          bool selected) override;
    void selectedRowsChanged(int lastRowSelected) override;

    void setStrings(const juce::StringArray &strings, Translator translator);
    void selectRowWithString(const juce::String &string);
    // The row the next type-ahead key selects, -1 in an empty list.
    int findNextRowClosestToString(const juce::String &prefix) const;

    void addListener(Listener *l) { listeners.add(l); }
    void removeListener(Listener *l) { listeners.remove(l); }
    const juce::StringArray &getStrings() const { return strings; }

private:
    juce::ListBox &listBox;
    juce::StringArray strings;
    Translator translator;
    juce::ListenerList<Listener> listeners;
    juce::Font font;
    bool updating = false;
};

// A list that selects by typing the start of a name.
class FontPanelListBox : public juce::ListBox {
public:
    // Milliseconds of the key presses; tests drive type-ahead with their own.
    static std::function<int64_t()> clock;

    FontPanelListBox();
    ~FontPanelListBox() override;
    bool keyPressed(const juce::KeyPress &key) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;

private:
    int64_t lastKeyTime = 0;
    juce::String typed;
};

class FontPanelSlider : public juce::Slider {
public:
    FontPanelSlider();
    void paint(juce::Graphics &g) override;
    bool keyPressed(const juce::KeyPress &key) override;
};

class FontPanelComponent : public juce::Component,
                           public juce::Slider::Listener,
                           public StringArrayListBoxModel::Listener,
                           public juce::Label::Listener {
public:
    FontPanelComponent();
    ~FontPanelComponent() override;

    // Shows a font without reporting it: an empty family or style, or a
    // size of 0, shows nothing chosen in that column.
    void setSelection(const juce::String &family, const juce::String &style, bool fixedWidth,
                      double size);
    void handleFontChange(const juce::String &family, const juce::String &style, bool notify,
                          double size);
    void setFixedWidthOnly(bool flag);
    void populateTypefaceNamesArrays();
    void initColors();
    void notifyColorThemeChanged();
    void resized() override;

    void onIemSelected(StringArrayListBoxModel *model, const juce::String &string) override;
    void sliderValueChanged(juce::Slider *slider) override;
    void labelTextChanged(juce::Label *label) override;
    void editorShown(juce::Label *label, juce::TextEditor &editor) override;

    // For tests and the window: the parts a user reaches.
    FontPanelListBox &familyList() { return familyListBox; }
    FontPanelListBox &typefaceList() { return typefaceListBox; }
    FontPanelListBox &sizeList() { return sizeListBox; }
    juce::Label &sizeEntry() { return sizeBox; }
    FontPanelSlider &slider() { return sizeSlider; }
    StringArrayListBoxModel &families() { return *familyModel; }
    StringArrayListBoxModel &typefaces() { return *typefaceModel; }
    StringArrayListBoxModel &sizes() { return *sizeModel; }
    const juce::StringArray &fixedWidthFamilies() const { return fixedWidthNames; }

private:
    std::unique_ptr<StringArrayListBoxModel> familyModel, typefaceModel, sizeModel;
    bool fixedWidthOnly = false;
    juce::StringArray allNames, fixedWidthNames;
    juce::StretchableLayoutManager layout;
    juce::Font panelFont;
    juce::Label familyLabel;
    FontPanelListBox familyListBox;
    juce::Label typefaceLabel;
    FontPanelListBox typefaceListBox;
    juce::Label sizeLabel;
    juce::Label sizeBox;
    FontPanelListBox sizeListBox;
    FontPanelSlider sizeSlider;
    juce::String currentFamily, currentStyle;
    double currentSize = 0;
};

} // namespace qor
