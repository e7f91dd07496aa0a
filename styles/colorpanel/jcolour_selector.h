/*
** styles/colorpanel/jcolour_selector.h
** The program's own colour picker: a preview that can be dragged out as a
** colour, a saturation/brightness square beside a hue strip, red, green,
** blue and alpha sliders whose text follows one of three number formats,
** the format, "store", "load" and "save" buttons and a grid of swatches.
** Each part is chosen by an option bit. Main thread only; the change
** message is delivered asynchronously.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class JColourComponentSlider;
class JColourSpaceView;
class JHueSelectorComp;
class ColourTextButton;
class ColourDisplayComp;
class SwatchComponent;

class JColourSelector : public juce::Component,
                        public juce::ChangeBroadcaster,
                        public juce::Slider::Listener,
                        public juce::Button::Listener {
public:
    enum Options {
        showAlphaChannel = 1,
        showColourAtTop = 2,
        showSliders = 4,
        showColourspace = 8,
        showButtons = 16,
    };
    // Number formats of the sliders' text.
    enum Format { formatBytes = 1, formatUnit = 2, formatHex = 3 };
    // The buttons' ids, in their order on the row.
    enum ButtonId { bytesButton = 1, unitButton, hexButton, storeButton, loadButton, saveButton };

    JColourSelector(int options, int edgeGap, int spaceEdge);
    ~JColourSelector() override;

    juce::Colour getCurrentColour() const { return colour; }
    // A colour that differs: stored (opaque without the alpha option),
    // shown, and announced unless quiet.
    void setCurrentColour(juce::Colour newColour, bool quiet);
    void setHue(float newHue);
    void setSV(float newSaturation, float newBrightness);
    // 1 "0-255", 2 "0-1", 3 "hex"; also the format of the next picker made.
    void setDisplayMode(int format);
    int getDisplayMode() const { return format; }
    // The format every new picker starts with; it lasts for the process.
    static int getProcessFormat();
    // The grey the picker fills with, for the parts painted over it.
    static juce::Colour backgroundColour() { return juce::Colour::greyLevel(0.9f); }

    float getHue() const { return h; }
    float getSaturation() const { return s; }
    float getBrightness() const { return v; }
    int getOptions() const { return options; }
    int getTopSpace() const { return topSpace; }
    bool isStoreMode() const { return storeMode; }
    bool isEmbedded() const { return embedded; }
    // A picker inside a box draws no frame and cannot be dragged.
    void setEmbedded(bool inBox) { embedded = inBox; }
    // The object the picker's console lines are attributed to (its box);
    // null: the lines name no object.
    void setConsoleOwner(void *owner) { consoleOwner = owner; }

    virtual int getNumSwatches();
    virtual juce::Colour getSwatchColour(int index);
    virtual void setSwatchColour(int index, const juce::Colour &newColour);

    void buttonStateChanged(juce::Button *) override;
    void buttonClicked(juce::Button *) override;
    void sliderValueChanged(juce::Slider *) override;

    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;
    void resized() override;

    // A swatch was pressed: stores into it in store mode, else picks it.
    void swatchPressed(int index);

    // The parts, for their owner and tests: null when the options leave
    // them out. Sliders 0..3 red, green, blue, alpha; buttons by id.
    JColourComponentSlider *getSlider(int index) const;
    ColourTextButton *getButton(int id) const;
    JColourSpaceView *getColourSpace() const { return colourSpace.get(); }
    JHueSelectorComp *getHueSelector() const { return hueSelector.get(); }
    ColourDisplayComp *getPreview() const { return preview.get(); }
    SwatchComponent *getSwatch(int index) const;
    int getNumSwatchComponents() const { return swatchComponents.size(); }

protected:
    void update();

private:
    void rebuildFromHSV();
    juce::Colour withAlphaRule(juce::Colour c) const;
    void placeSwatches(int y);
    int visibleSliders() const;
    void chooseFile(bool saving);

    juce::Colour colour{0xffffffff};
    float h = 0, s = 0, v = 1;
    std::unique_ptr<JColourComponentSlider> sliders[4];
    std::unique_ptr<ColourTextButton> buttons[6];
    std::unique_ptr<JColourSpaceView> colourSpace;
    std::unique_ptr<JHueSelectorComp> hueSelector;
    std::unique_ptr<ColourDisplayComp> preview;
    juce::OwnedArray<SwatchComponent> swatchComponents;
    int downX = 0, downY = 0;
    int options;
    int topSpace = 0;
    int edgeGap;
    int format;
    bool storeMode = false;
    bool embedded = false;
    bool quiet = false;
    void *consoleOwner = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(JColourSelector)
};
