/*
** tests/apilink/recording_framework.c
** A stand-in for the API framework, built from the slot list: its setters
** keep what they are handed, in order, and "abi_set" keeps its argument
** and how many setters ran before it. One variant offers every setter
** (QOR_RECORD_FULL), one a few (QOR_RECORD_SOME), one none
** (QOR_RECORD_NONE), one every setter but no "abi_set"
** (QOR_RECORD_NOABI); QOR_RECORD_TO_FILE writes what it kept beside the
** program's folder when it is unloaded, for a test of the program itself.
*/
#define _GNU_SOURCE
#include <dlfcn.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))
#define MAX_RECORDS 4096

struct record {
    const char *name;
    void *pointer;
    int threads; /* the process's threads when the setter ran */
};

static struct record records[MAX_RECORDS];
static int record_count = 0;
static int abi_argument = -1;
static int abi_calls = 0;
static int abi_setters_before = -1;
static int abi_threads = -1;

static int thread_count(void) {
    FILE *status = fopen("/proc/self/status", "r");
    char line[256];
    int threads = -1;
    if (!status)
        return -1;
    while (fgets(line, sizeof line, status))
        if (sscanf(line, "Threads: %d", &threads) == 1)
            break;
    fclose(status);
    return threads;
}

static void keep(const char *name, void *pointer) {
    if (record_count < MAX_RECORDS) {
        records[record_count].name = name;
        records[record_count].pointer = pointer;
        records[record_count].threads = thread_count();
    }
    record_count++;
}

#if !defined(QOR_RECORD_NOABI)
EXPORT void abi_set(int version) {
    abi_argument = version;
    abi_calls++;
    abi_setters_before = record_count;
    abi_threads = thread_count();
}
#endif

#if defined(QOR_RECORD_FULL) || defined(QOR_RECORD_NOABI) || defined(QOR_RECORD_TO_FILE)
#define QOR_GROUP(number, name, count)
#define QOR_SLOT(name)                                                                             \
    EXPORT void fset_##name(void *pointer) { keep(#name, pointer); }
#define QOR_SLOT_AGAIN(name)
#define QOR_GROUP_END(number, name)
#include "apilink/slots.def"
#elif defined(QOR_RECORD_SOME)
/* A repeated name, one of the first group, one of the last, and one in
   between. */
EXPORT void fset_outlet_int(void *pointer) { keep("outlet_int", pointer); }
EXPORT void fset_post(void *pointer) { keep("post", pointer); }
EXPORT void fset_syntax_addtoken(void *pointer) { keep("syntax_addtoken", pointer); }
EXPORT void fset_eventcontext_get(void *pointer) { keep("eventcontext_get", pointer); }
#endif

EXPORT int recorder_count(void) { return record_count; }
EXPORT const char *recorder_name(int i) { return i < record_count ? records[i].name : NULL; }
EXPORT void *recorder_pointer(int i) { return i < record_count ? records[i].pointer : NULL; }
EXPORT int recorder_abi_argument(void) { return abi_argument; }
EXPORT int recorder_abi_calls(void) { return abi_calls; }
EXPORT int recorder_abi_setters_before(void) { return abi_setters_before; }

#if defined(QOR_RECORD_TO_FILE)
/* The program's folder holds Frameworks/QorAPI.framework/Contents/Linux
   with this file; the record goes beside Frameworks. Each setter's line
   says whether the pointer is the function the program exports under that
   name, and how many threads the process had then. */
__attribute__((destructor)) static void write_records(void) {
    Dl_info info;
    char path[4096];
    if (!dladdr((void *)write_records, &info) || !info.dli_fname)
        return;
    snprintf(path, sizeof path, "%s", info.dli_fname);
    for (int up = 0; up < 5; up++)
        dirname(path);
    strncat(path, "/framework_records.txt", sizeof path - strlen(path) - 1);
    FILE *out = fopen(path, "w");
    if (!out)
        return;
    fprintf(out, "abi_set %d calls %d after %d threads %d\n", abi_argument, abi_calls,
            abi_setters_before, abi_threads);
    for (int i = 0; i < record_count && i < MAX_RECORDS; i++)
        fprintf(out, "%s %s %d\n", records[i].name,
                records[i].pointer && records[i].pointer == dlsym(RTLD_DEFAULT, records[i].name)
                    ? "exported"
                    : "other",
                records[i].threads);
    fprintf(out, "unloaded\n");
    fclose(out);
}
#endif
