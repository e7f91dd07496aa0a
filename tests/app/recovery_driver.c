/* A user at the keyboard, for the crash-recovery run of the real program:
   an extension, loaded at start-up like any other, that plays one side of
   the story once the program is up. QOR_RECOVERY_TEST=edit opens the saved
   document of QOR_RECOVERY_DIR and an untitled patcher, adds boxes to both
   through the editing controller (undoable edits, so they are logged) and
   says "ready" once the logs and the workspace had time to be written.
   QOR_RECOVERY_TEST=observe writes what the restored program shows, then
   undoes the saved document's edits and writes what is left. Only the
   exported interface is used. */
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/clock.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
    object ob;
    qorclock *later;
} driver;

static qorclass *s_class;
static char s_dir[PATH_CHARS_MAX];

static void write_file(const char *name, const char *text) {
    char full[PATH_CHARS_MAX + 64];
    char temp[PATH_CHARS_MAX + 80];
    snprintf(full, sizeof full, "%s/%s", s_dir, name);
    snprintf(temp, sizeof temp, "%s.part", full);
    FILE *f = fopen(temp, "w");
    if (!f)
        return;
    fputs(text, f);
    fclose(f);
    rename(temp, full); /* the script never sees half a report */
}

static void add_box(object *p, const char *text, double y) {
    dictionary *box = dictionary_new();
    dictionary *outer = dictionary_new();
    atom rect[4], args[2];
    if (!box || !outer)
        return;
    dictionary_appendsym(box, gensym("qorclass"), gensym("comment"));
    dictionary_appendsym(box, gensym("text"), gensym(text));
    atom_setfloat(rect, 20);
    atom_setfloat(rect + 1, y);
    atom_setfloat(rect + 2, 120);
    atom_setfloat(rect + 3, 22);
    dictionary_appendatoms(box, gensym("patching_rect"), 4, rect);
    dictionary_appenddictionary(outer, gensym("box"), (object *)box);
    atom_setlong(args, 0);
    atom_setobj(args + 1, outer);
    object_method_typed(jpatcher_get_controller(p), gensym("newobjects"), 2, args, NULL);
    object_free(outer);
}

static void say_ready(void *x) {
    (void)x;
    write_file("ready", "ready\n");
}

static void edit_phase(driver *x) {
    char file[PATH_CHARS_MAX + 16], name[PATH_FILENAME_MAX];
    int16_t path = 0;
    object *saved, *untitled;
    snprintf(file, sizeof file, "%s/saved.qorpat", s_dir);
    if (path_frompathname(file, &path, name) != 0 || !(saved = fileload(name, path))) {
        write_file("ready", "no document\n");
        return;
    }
    /* As the program's own open does: the document comes forward. */
    object_method(saved, gensym("front"));
    untitled = (object *)object_new(gensym("nobox"), gensym("jpatcher"));
    if (!untitled) {
        write_file("ready", "no untitled patcher\n");
        return;
    }
    object_method(untitled, gensym("setname"), gensym("Untitled1"));
    object_method(untitled, gensym("vis"));
    add_box(saved, "added after the save", 60);
    add_box(untitled, "first sketch", 20);
    add_box(untitled, "second sketch", 60);
    /* The logs and the workspace are written by queue passes after the
       edits; a second is plenty for both. */
    x->later = clock_new(x, say_ready);
    clock_fdelay(x->later, 1000);
}

static void describe(object *p, const char *label, char *out, size_t size) {
    qlong restored = 0;
    object_obex_lookuplong(p, gensym("##wasrestored##"), &restored);
    snprintf(out + strlen(out), size - strlen(out), "%s boxes=%ld dirty=%d restored=%ld\n", label,
             (long)jpatcher_get_count(p), (int)jpatcher_get_dirty(p), (long)restored);
}

static void observe_phase(driver *x) {
    char report[4096] = "";
    qlong count = 0;
    symbol **names = NULL;
    (void)x;
    if (object_register_getnames(gensym("nobox"), &count, &names) != 0)
        count = 0;
    for (qlong i = 0; i < count; i++) {
        object *p = (object *)object_findregistered(gensym("nobox"), names[i]);
        symbol *file;
        if (!p || !jpatcher_is_patcher(p) || jpatcher_get_parentpatcher(p))
            continue;
        file = jpatcher_get_filename(p);
        if (file && strcmp(file->name, "saved.qorpat") == 0) {
            object *c = jpatcher_get_controller(p);
            int undos = 0;
            describe(p, "saved", report, sizeof report);
            /* Its restored changes are announced in its window's message
               bar: the restore brings that window forward. */
            snprintf(report + strlen(report), sizeof report - strlen(report),
                     "saved window=%d\n", jpatcher_get_firstview(p) != NULL);
            while (undos < 100 && object_method(c, gensym("canundo"))) {
                object_method(c, gensym("undo"));
                undos++;
            }
            describe(p, "saved-after-undo", report, sizeof report);
        } else if (jpatcher_get_name(p) && jpatcher_get_name(p)->name[0]) {
            describe(p, jpatcher_get_name(p)->name, report, sizeof report);
        }
    }
    if (names)
        sysmem_freeptr(names);
    strcat(report, "done\n");
    write_file("observed", report);
}

static void run(void *owner, symbol *s, short argc, atom *argv) {
    const char *mode = getenv("QOR_RECOVERY_TEST");
    (void)s;
    (void)argc;
    (void)argv;
    if (!mode)
        return;
    if (strcmp(mode, "edit") == 0)
        edit_phase((driver *)owner);
    else if (strcmp(mode, "observe") == 0)
        observe_phase((driver *)owner);
}

__attribute__((visibility("default"))) void ext_main(void *resources) {
    const char *dir = getenv("QOR_RECOVERY_DIR");
    driver *x;
    (void)resources;
    if (!dir || strlen(dir) >= sizeof s_dir)
        return;
    strcpy(s_dir, dir);
    s_class = class_new("qortest_recovery", NULL, NULL, sizeof(driver), NULL, 0);
    class_register(gensym("nobox"), s_class);
    x = (driver *)object_alloc(s_class);
    /* After start-up has finished: the restore has run by then. */
    if (x)
        defer_low(x, run, NULL, 0, NULL);
}
