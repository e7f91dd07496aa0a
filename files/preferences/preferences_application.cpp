/*
** files/preferences/preferences_application.cpp
** The built-in preferences the application object's class receives, in
** the least form start-up needs: "overdrive", whose change switches the
** scheduler, and "qoratstartup", whether the console shows at start-up.
*/
#include "files/files_entries.h"

#include "core/classes/class_record.h"
#include "runtime/application/application_overdrive.h"
#include "qor/attr.h"
#include "qor/object.h"
#include "qor/preferences.h"
#include "qor/symbol.h"

namespace {

// The option bytes the preferences mirror, read directly by their users.
char overdrive_flag = 0;
char qoratstartup_flag = 1;

void overdrive_changed(object *, int8_t value) { qor::qor_overdrive(value); }

} // namespace

void preferences_qorclass(qorclass *c) {
    preferences_class_defineoption(c, "overdrive", "Overdrive", "Scheduler", &overdrive_flag,
                                   qor::as_method(overdrive_changed), 0);
    preferences_class_defineoption(c, "qoratstartup", "Qor Console at Startup", "Windows",
                                   &qoratstartup_flag, nullptr, PREFERENCES_FLAG_INVISIBLE);
}

void preferences_defaults() {
    object *app = gensym("qor")->thing;
    if (!app)
        return;
    object_attr_setchar(app, gensym("overdrive"), 0);
    object_attr_setchar(app, gensym("qoratstartup"), 1);
}
