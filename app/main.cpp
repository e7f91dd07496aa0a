/*
** app/main.cpp
** The process entry: installs the application and runs the UI library's
** message loop until the user, the system or a signal asks it to stop.
*/
#include "runtime/startup/qor_application.h"
#include "windows/dialogs/alert_utils.h"

#include "qor/attr.h"
#include "qor/eventpump.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// The self-pipe: a signal handler may only write a byte; a thread of ours
// reads it and hands the quit to the message thread. Never closed, so a
// late signal never writes into a descriptor reused for something else.
int g_pipe[2] = {-1, -1};
std::atomic<int> g_signals{0};
constexpr char kWakeOnly = 0;

// The first SIGINT or SIGTERM starts the quit; a second one, while that
// quit runs, means the person wants the process gone now.
extern "C" void qor_on_signal(int signal) {
    if (g_signals.fetch_add(1) > 0)
        _exit(128 + signal);
    const char byte = char(signal);
    const ssize_t written = write(g_pipe[1], &byte, 1);
    (void)written;
}

// While a signal's quit runs, an alert would wait for an answer nobody
// gives: it goes to the standard error stream and takes its default.
int answer_unseen(void *, const qor::AlertRequest &request) {
    std::fprintf(stderr, "alert: %s\n", request.message);
    return qor::alert_defaultbutton(request);
}

// The Quit command's sequence (the workspace hears of it, every window
// closes, the loop ends), with the documents' changes given up instead
// of asked about. Should a window still refuse, the loop ends anyway:
// the system asked for the process to end.
void quit_on_signal() {
    const qor::AlertResponderSlot previous = qor::alert_setresponder(answer_unseen, nullptr);
    object *app = gensym("qor")->thing;
    if (app) {
        object_method(app, gensym("clean"));
        object_method(app, gensym("quitnow"));
    }
    const bool quitting = app && object_attr_getlong(app, gensym("quitting")) != 0;
    if (!quitting) {
        if (object *loop = gensym("qorapplication")->thing)
            qorapplication_quit(loop, 1);
        else
            juce::JUCEApplicationBase::quit();
    }
    qor::alert_setresponder(previous.responder, previous.context);
}

class SignalWatch {
public:
    SignalWatch() {
        if (pipe2(g_pipe, O_CLOEXEC) != 0)
            return;
        reader = std::thread([] { read_signals(); });
        struct sigaction action {};
        action.sa_handler = qor_on_signal;
        // One handler at a time: a signal that interrupted the handler
        // before its count would be taken for the first.
        sigemptyset(&action.sa_mask);
        sigaddset(&action.sa_mask, SIGINT);
        sigaddset(&action.sa_mask, SIGTERM);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }
    ~SignalWatch() {
        if (!reader.joinable())
            return;
        const ssize_t written = write(g_pipe[1], &kWakeOnly, 1);
        (void)written;
        reader.join();
    }

private:
    static void read_signals() {
        char byte = kWakeOnly;
        while (read(g_pipe[0], &byte, 1) == 1 && byte != kWakeOnly)
            juce::MessageManager::callAsync(quit_on_signal);
    }
    std::thread reader;
};

class QorProcess : public qor::QorApplication {
public:
    void initialise(const juce::String &commandLine) override {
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
