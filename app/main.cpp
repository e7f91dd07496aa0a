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

// Signals only raise a flag; the message thread notices it and quits as
// the user's Quit does (the system's request): the windows close first,
// each with its question when it holds changes, and what a quit saves is
// saved. Ending the loop at once would free documents under windows still
// showing them and save the places of windows never closed.
class SignalWatch : private juce::Timer {
public:
    SignalWatch() { startTimer(50); }
    ~SignalWatch() override { stopTimer(); }

private:
    void timerCallback() override {
        if (!g_stop_requested.exchange(false))
            return;
        if (auto *app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
        else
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
