/*
** windows/system/system_relaunch.cpp
** Restarting the program: the helper beside the executable waits for
** this process to end and starts the executable again with the same
** arguments; then the application is asked to quit.
*/
#include "windows/system/system_services.h"

#include "core/utilities/c_edge.h"
#include "platform/os_facts.h"
#include "platform/relaunch.h"
#include "qor/message.h"
#include "qor/symbol.h"

#include <unistd.h>

namespace qor {

qlong system_relaunch_start() {
    return edge(qlong(-1), []() -> qlong {
        std::vector<std::string> arguments = platform::process_arguments();
        if (!arguments.empty())
            arguments.erase(arguments.begin());
        return platform::relaunch_start(platform::relaunch_helper_path(),
                                        platform::executable_path(), getpid(), arguments);
    });
}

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
