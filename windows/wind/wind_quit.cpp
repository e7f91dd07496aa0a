/*
** windows/wind/wind_quit.cpp
** The application's quit request: refused while the message debugger
** holds the main thread; otherwise the workspace hears that a quit may
** happen, every window is asked to close, and the run loop ends only when
** none refused. A refused quit also calls off a restart asked with it.
*/
#include "windows/windows_entries.h"

#include "runtime/workspace/workspace.h"
#include "windows/system/system_services.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/msgdebug.h"
#include "qor/post.h"
#include "qor/symbol.h"

namespace {

bool s_inside_quit = false;

object *application_object() { return gensym("qor")->thing; }

void set_quitting(qlong value) {
    if (object *app = application_object())
        object_attr_setlong(app, gensym("quitting"), value);
}

bool quitting() {
    object *app = application_object();
    return app && object_attr_getlong(app, gensym("quitting")) != 0;
}

// The window layer's "closeall" answers non-zero when a window refused to
// close. Without that class there is no window to ask, so all agree.
bool windows_refuse_to_close() {
    qorclass *c = class_findbyname(gensym("nobox"), gensym("jwind"));
    method closeall = c ? class_method(c, gensym("closeall")) : nullptr;
    return closeall && closeall(nullptr) != nullptr;
}

void run_quit() {
    if (g_msg_debug_intraceloop) {
        advise_explain("Quitting is not possible now",
                       "Before you can quit, you need to finish debugging", "OK", nullptr, nullptr);
        return;
    }
    qorworkspace *ws = qorworkspace_getglobal();
    set_quitting(1);
    qorworkspace_notifymightquit(ws);
    if (windows_refuse_to_close()) {
        set_quitting(0);
    } else {
        set_quitting(1);
        qorworkspace_notifywillquit(ws);
        if (object *loop = gensym("qorapplication")->thing)
            object_method(loop, gensym("quit"), reinterpret_cast<void *>(qlong(1)));
    }
    if (!quitting())
        qorworkspace_notifyquitcancelled(ws);
}

} // namespace

void wind_quit() {
    if (s_inside_quit)
        return;
    s_inside_quit = true;
    run_quit();
    if (!quitting())
        qor::system_relaunch_cancel(); // a restart asked for with this quit is off
    s_inside_quit = false;
}
