/*
** patcher/windows/windows_class.cpp
** The patcher's window and view messages, added to its class by topic.
*/
#include "patcher/windows/patcher_windows.h"

extern "C" void jpatcher_windows_initclass(struct qorclass *c) {
    jpatcher_windowmessage_initclass(c);
    jpatcher_viewrequests_initclass(c);
    jpatcher_toolbaritems_initclass(c);
    jpatcher_relatedpatchers_initclass(c);
    jpatcher_inspector_initclass(c);
}
