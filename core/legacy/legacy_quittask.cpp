/*
** core/legacy/legacy_quittask.cpp
** Quit tasks: functions the shut-down calls, last installed first.
*/
#include "qor/legacy.h"
#include "qor/sysmem.h"

namespace {

struct QuitTask {
    QuitTask *next;
    quittask_fn fn;
    void *arg;
};

QuitTask *g_tasks = nullptr;

// Unlinks and frees the newest task that matches.
template <typename Match> void remove_first(Match match) {
    // Walks the links rather than the nodes, so unlinking the head works like unlinking any other.
    // Later duplicates stay installed.
    for (QuitTask **p = &g_tasks; *p; p = &(*p)->next) {
        if (match(**p)) {
            QuitTask *gone = *p;
            *p = gone->next;
            sysmem_freeptr(gone);
            return;
        }
    }
}

} // namespace

extern "C" {

void quittask_install(quittask_fn fn, void *arg) {
    auto *t = static_cast<QuitTask *>(sysmem_newptr(sizeof(QuitTask)));
    if (!t)
        return;
    *t = {g_tasks, fn, arg};
    g_tasks = t;
}

// Ignores the argument: of several tasks sharing fn, the newest goes, whatever its arg.
void quittask_remove(quittask_fn fn) {
    remove_first([fn](const QuitTask &t) { return t.fn == fn; });
}

void quittask_remove2(quittask_fn fn, void *arg) {
    remove_first([fn, arg](const QuitTask &t) { return t.fn == fn && t.arg == arg; });
}

void quittask_exec(void) {
    // Rereads the head on each pass and frees the task before its function runs, so that function
    // may install or remove tasks. One it installs runs next, and the loop ends once the list is
    // empty.
    while (QuitTask *t = g_tasks) {
        g_tasks = t->next;
        quittask_fn fn = t->fn;
        void *arg = t->arg;
        sysmem_freeptr(t);
        if (fn)
            fn(arg);
    }
}

} // extern "C"
