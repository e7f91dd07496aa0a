/*
** docs/lessons/lesson_status.cpp
** What became of a lesson: its state from the work patcher and the dated
** records of the activity calendar, the state's colour, the records a
** lesson writes, and the supervisor "headmaster" whose clients hear that
** a lesson's state may have changed.
*/
#include "docs/lessons/lesson.h"

#include "browser/calendar/calendar.h"
#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/colors.h"
#include "qor/message.h"
#include "qor/path.h"
#include "qor/registry.h"

namespace {

struct _headmaster {
    object ob;
};

// Null until headmaster_initclass has made and registered the object, and null after a failed
// allocation, so lesson_statuschanged tests it before notifying.
object *s_headmaster_instance = nullptr;

symbol *sym(const char *name) { return gensym(name); }

void *headmaster_new() {
    qorclass *c = class_findbyname(sym("nobox"), sym("headmaster"));
    return c ? object_alloc(c) : nullptr;
}

} // namespace

void headmaster_initclass() {
    qorclass *c = class_new("headmaster", qor::as_method(headmaster_new), nullptr, sizeof(_headmaster),
                            nullptr, 0);
    if (!c)
        return;
    class_register(sym("nobox"), c);
    // headmaster_new finds the class by name, so class_register has to come before this call.
    s_headmaster_instance = static_cast<object *>(headmaster_new());
    if (s_headmaster_instance)
        s_headmaster_instance =
            static_cast<object *>(object_register(sym("nobox"), symbol_unique(), s_headmaster_instance));
}

extern "C" {

object *lesson_getheadmaster(void) {
    lesson_initclass();
    return s_headmaster_instance;
}

// Dates a record under the lesson's absolute path. When no path can be made nothing is written,
// but the headmaster's clients are still told.
void lesson_addevent(_lesson *x, qlong completed) {
    if (!x)
        return;
    char full[PATH_CHARS_MAX] = "";
    if (path_toabsolutesystempath(x->path, x->filename->name, full) == QERR_NONE)
        calendar_addevent(full, qor::lesson_displayname(x), sym("lesson"),
                          sym(completed ? "completed_lesson" : "lesson"));
    qor::lesson_statuschanged(x);
}

// The tests run in order of precedence: an open work patcher gives 3 even for a lesson completed
// earlier, then remote gives 4 or 5, then the calendar is asked. Returns 1 only for a calendar
// record; otherwise *date is set to 0. Either output pointer may be null.
qlong lesson_status(_lesson *x, qlong *date, qlong *state) {
    qlong code = 0, when = 0;
    qlong found = 0;
    if (x && x->workpatcher)
        code = 3;
    else if (x && x->remote)
        code = x->downloading ? 5 : 4;
    else if (x && calendar_open()) {
        symbol *kind = sym("completed_lesson");
        calendar_search(x->filename->name, sym("lesson"), 2, &when, &kind);
        // kind is read back after the search: null leaves the code at 0, completed_lesson gives 2,
        // another kind gives 1.
        if (kind) {
            code = kind == sym("completed_lesson") ? 2 : 1;
            found = 1;
        }
    }
    if (date)
        *date = found ? when : 0;
    if (state)
        *state = code;
    return found;
}

qerr lesson_colorforstate(qlong state, jrgba *color) {
    static const char *const names[] = {"lesson_todo",       "lesson_step_circle", "calendar_success",
                                        "lesson_inprogress", "lesson_remote",      "lesson_downloading"};
    // State 0 and numbers outside 1 to 5 take lesson_todo, so the index stays inside the table; 2
    // gives calendar_success.
    const char *name = state >= 1 && state <= 5 ? names[state] : names[0];
    return jcolor_getcolor(sym(name), color, nullptr);
}

} // extern "C"

namespace qor {

void lesson_statuschanged(_lesson *x) {
    if (object *h = lesson_getheadmaster())
        object_notify(h, sym("lesson_status_changed"), x);
}

} // namespace qor
