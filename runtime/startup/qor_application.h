/*
** runtime/startup/qor_application.h
** The application class the UI library drives: early start-up when it
** asks about instances, start-up proper and the documents of the command
** line in initialise, the ordered shut-down, and the focus changes that
** make the application active or inactive.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qor {

class QorApplication : public juce::JUCEApplication, public juce::FocusChangeListener {
public:
    QorApplication() = default;
    ~QorApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise(const juce::String &commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String &commandLine) override;
    void systemRequestedQuit() override;
    void globalFocusChanged(juce::Component *focused) override;

    void processCommandLine(const juce::StringArray &arguments);
    static void hideAllTemporaryWindows();
    static juce::Component *
    findAcceptableComponentAt(juce::Point<int> screenPoint,
                              const std::function<bool(juce::Component *)> &accept);

    /* The file a path id and name stand for; an empty file when they do
       not resolve. */
    static juce::File getJuceFileFromQorPath(short pathId, const char *fileName);
    /* Makes the fonts of the support folder's "fonts" folder and of every
       package's "fonts" folder known to the UI library by their names. A
       folder is read once per run. Main thread. The number of folders
       read by this call. */
    static int addPrivateFonts();

    bool isInactive() const { return inactive; }
    bool hasStarted() const { return started; }

private:
    bool inactive = false;
    bool started = false;
};

} // namespace qor
