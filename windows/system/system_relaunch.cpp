/*
** windows/system/system_relaunch.cpp
** Restarting the program: the helper beside the executable waits for
** this process to end and starts the executable again with the same
** arguments; then the application is asked to quit. When the quit is
** refused (a document's window would not close), the helper is ended.
*/
#include "windows/system/system_services.h"

#include "core/utilities/c_edge.h"
#include "platform/system/os_facts.h"
#include "platform/processes/relaunch.h"
#include "qor/message.h"
#include "qor/symbol.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t s_pending_helper = 0; // the helper waiting for this process to end

} // namespace

namespace qor {

qlong system_relaunch_spawn(const std::string &helper, const std::string &executable) {
    return edge(qlong(-1), [&helper, &executable]() -> qlong {
        std::vector<std::string> arguments = platform::process_arguments();
        if (!arguments.empty())
            arguments.erase(arguments.begin());
        const pid_t child =
            platform::relaunch_spawn(helper, executable, getpid(), arguments);
        if (child <= 0)
            return -1;
        system_relaunch_cancel(); // one helper at a time
        s_pending_helper = child;
        return 0;
    });
}

qlong system_relaunch_start() {
    return edge(qlong(-1), [] {
        return system_relaunch_spawn(platform::relaunch_helper_path(), platform::executable_path());
    });
}

// A quit that was refused leaves the process running: its helper would
// otherwise start a second instance whenever the user quits later.
void system_relaunch_cancel() {
    if (s_pending_helper <= 0)
        return;
    kill(s_pending_helper, SIGTERM);
    while (waitpid(s_pending_helper, nullptr, 0) < 0 && errno == EINTR) {
    }
    s_pending_helper = 0;
}

qlong system_relaunch_pending() { return s_pending_helper; }

} // namespace qor

extern "C" {

qlong cocoa_utils_relaunchqor(void) {
    if (qor::system_relaunch_start() != 0)
        return -1;
    if (object *application = gensym("qor")->thing)
        object_method(application, gensym("quit"));
    return 0;
}

} // extern "C"
