/*
** app/main.cpp
** The process entry: installs the application and runs the UI library's
** message loop until the user, the system or a signal asks it to stop.
*/
#include "runtime/startup/qor_application.h"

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

class QorProcess : public qor::QorApplication {
public:
    void initialise(const juce::String &commandLine) override {
        std::signal(SIGINT, qor_on_signal);
        std::signal(SIGTERM, qor_on_signal);
        watch = std::make_unique<SignalWatch>();
        qor::QorApplication::initialise(commandLine);
    }

    void shutdown() override {
        watch.reset();
        qor::QorApplication::shutdown();
    }

private:
    std::unique_ptr<SignalWatch> watch;
};

} // namespace

START_JUCE_APPLICATION(QorProcess)
