/*
** app/main.cpp
** The process entry: installs the application and runs the UI library's
** message loop until the user, the system or a signal asks it to stop.
*/
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <csignal>

namespace {

std::atomic<bool> g_stop_requested{false};

extern "C" void qor_on_signal(int) { g_stop_requested.store(true); }

// Signals only raise a flag; the message thread notices it and quits
// through the ordinary path, so shut-down never runs inside a handler.
class SignalWatch : private juce::Timer {
public:
    SignalWatch() { startTimer(50); }
    ~SignalWatch() override { stopTimer(); }

private:
    void timerCallback() override {
        if (g_stop_requested.load())
            juce::JUCEApplicationBase::quit();
    }
};

class QorProcess : public juce::JUCEApplication {
public:
    const juce::String getApplicationName() override { return "Qor"; }
    const juce::String getApplicationVersion() override { return "0.1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String &) override {
        std::signal(SIGINT, qor_on_signal);
        std::signal(SIGTERM, qor_on_signal);
        watch = std::make_unique<SignalWatch>();
    }

    void shutdown() override { watch.reset(); }
    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<SignalWatch> watch;
};

} // namespace

START_JUCE_APPLICATION(QorProcess)
