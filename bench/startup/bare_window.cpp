/*
** bench/startup/bare_window.cpp
** The least a program of the toolkit does to show something: one window
** with a title bar, its content painted with a fill, a frame and a line
** of text (the text loads the fonts, which any program that shows words
** pays for), built from the program's own toolkit library with its
** flags. Its start to its window drawn is the baseline the program's own
** start-up is measured against. The watcher ends it with SIGTERM, whose
** default action is all a program this bare needs.
*/
#include <juce_gui_basics/juce_gui_basics.h>

namespace {

class Content : public juce::Component {
public:
    Content() { setSize(575, 360); }

    void paint(juce::Graphics &g) override {
        g.fillAll(juce::Colour(0xfff2f2f2));
        g.setColour(juce::Colour(0xff3a3a3a));
        g.drawRect(getLocalBounds().reduced(8), 1);
        g.setFont(14.0f);
        g.drawText("A bare window", getLocalBounds().reduced(16), juce::Justification::topLeft);
    }
};

class Window : public juce::DocumentWindow {
public:
    Window()
        : juce::DocumentWindow("Bare Window", juce::Colour(0xfff2f2f2),
                               juce::DocumentWindow::allButtons) {
        setUsingNativeTitleBar(true);
        setContentOwned(new Content, true);
        setTopLeftPosition(100, 100);
        setVisible(true);
    }

    void closeButtonPressed() override { juce::JUCEApplicationBase::quit(); }
};

class BareWindow : public juce::JUCEApplication {
public:
    const juce::String getApplicationName() override { return "Bare Window"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String &) override { window = std::make_unique<Window>(); }
    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<Window> window;
};

} // namespace

START_JUCE_APPLICATION(BareWindow)
