/*
** tests/include/dlopen_host.c
** A host in plain C that loads libqor privately (RTLD_LOCAL), the way a
** plug-in host would, and makes the library post an error from inside
** itself. The library's own call must reach its own posting, not a
** same-named function of the C library that the host happens to carry:
** the process survives, the error is counted, and its text comes out.
*/
#define _POSIX_C_SOURCE 200809L

#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* The entries the host looks up; POSIX lets dlsym's answer become a
   function pointer. */
static int64_t (*errorcount_get)(void);
static void (*readerror)(const char *name);
static void (*object_error)(void *x, const char *fmt, ...);

static void *must_find(void *lib, const char *name) {
    void *f = dlsym(lib, name);
    if (!f)
        fprintf(stdout, "missing export %s: %s\n", name, dlerror());
    return f;
}

/* Runs the poster with stderr sent to a scratch file and answers whether
   the text came out there. */
static int stderr_shows(void (*poster)(void), const char *expected) {
    FILE *scratch = tmpfile();
    if (!scratch)
        return 0;
    fflush(stderr);
    int saved = dup(STDERR_FILENO);
    dup2(fileno(scratch), STDERR_FILENO);
    poster();
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);

    char text[4096];
    rewind(scratch);
    size_t n = fread(text, 1, sizeof text - 1, scratch);
    text[n] = 0;
    fclose(scratch);
    fprintf(stdout, "posted: %s", n ? text : "(nothing)\n");
    return strstr(text, expected) != NULL;
}

/* readerror formats through the library's own error(). */
static void post_readerror(void) { readerror("qor-host-probe"); }

static void post_object_error(void) { object_error(NULL, "direct %d", 7); }

int main(void) {
    void *lib = dlopen(QOR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stdout, "dlopen failed: %s\n", dlerror());
        return 1;
    }
    errorcount_get = (int64_t(*)(void))must_find(lib, "errorcount_get");
    readerror = (void (*)(const char *))must_find(lib, "readerror");
    object_error = (void (*)(void *, const char *, ...))must_find(lib, "object_error");
    if (!errorcount_get || !readerror || !object_error)
        return 1;

    int failures = 0;
    int64_t before = errorcount_get();
    if (!stderr_shows(post_readerror, "qor-host-probe: read failed")) {
        fprintf(stdout, "FAIL: the internal error line did not come out\n");
        failures++;
    }
    if (!stderr_shows(post_object_error, "direct 7")) {
        fprintf(stdout, "FAIL: the looked-up object_error did not post\n");
        failures++;
    }
    if (errorcount_get() != before + 2) {
        fprintf(stdout, "FAIL: error count %lld, expected %lld\n", (long long)errorcount_get(),
                (long long)(before + 2));
        failures++;
    }
    if (!failures)
        fprintf(stdout, "host survived the library's errors\n");
    return failures ? 1 : 0;
}
