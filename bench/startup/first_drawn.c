#define _POSIX_C_SOURCE 200809L
/* bench/startup/first_drawn.c: how long a program takes from its start
   until a window of a given title is drawn, seen from outside the process
   on the X server, the same way for any program.

   first_drawn [--quiet MS] [--deadline S] <title> <program> [arguments...]

   The clock starts just before the program is started. The window is
   looked for among the screen's windows until one titled <title> is
   viewable; from then on every change the server reports on it (the
   damage extension) has its pixels read back. Drawing may come in steps
   (a background first, the contents later), so "drawn" is not the first
   picture but the picture the window settles on: once it has not changed
   for MS milliseconds (500), the time printed is when that picture first
   appeared, in milliseconds with one decimal, and after it the processor
   time the program had used by then (user and system, all its threads, in
   milliseconds at the kernel's tick): on a loaded machine the first
   stretches with the load, the second much less. The program is then asked
   to end (SIGTERM) and killed if it has not ended two seconds later.

   The program's own output goes to standard error. With FIRST_DRAWN_TRACE
   set, the clock's start (CLOCK_MONOTONIC, ms) and every new picture are
   told there too, to lay beside a program's own time stamps.

   Exit status 0 with the two figures on standard output; 1 when the program
   ended first or no window was drawn before the deadline (60 s); 2 on a
   wrong command line or a display without the damage extension. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

/* A window can go between two requests (the program replaces it): the
   request fails and the window is looked for again. */
static int x_failed;
static int note_error(Display *d, XErrorEvent *e) {
    (void)d;
    (void)e;
    x_failed = 1;
    return 0;
}

static int has_title(Display *d, Window w, const char *title) {
    XTextProperty p;
    int found = 0;
    if (XGetWMName(d, w, &p) && p.value) {
        char **list = NULL;
        int count = 0;
        if (Xutf8TextPropertyToTextList(d, &p, &list, &count) >= Success && count > 0 && list)
            found = strcmp(list[0], title) == 0;
        if (list)
            XFreeStringList(list);
        XFree(p.value);
    }
    return found;
}

/* The viewable window of that title, searched a few levels down: under a
   window manager the program's window is a child of the manager's frame. */
static Window find_window(Display *d, Window parent, const char *title, int depth) {
    Window root = 0, up = 0, *children = NULL, found = 0;
    unsigned int count = 0;
    if (!XQueryTree(d, parent, &root, &up, &children, &count))
        return 0;
    for (unsigned int i = count; i-- > 0 && !found;) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable)
            continue;
        if (has_title(d, children[i], title))
            found = children[i];
        else if (depth > 0)
            found = find_window(d, children[i], title, depth - 1);
    }
    if (children)
        XFree(children);
    return found;
}

/* A hash of the window's pixels where it lies on the screen (the server
   keeps no pixels of a window's parts off the screen), with its size and
   place, so that a move or a resize is a change too. Answers 0 when the
   window cannot be read. */
static uint64_t picture_of(Display *d, Window w) {
    XWindowAttributes a;
    Window child = 0;
    int x = 0, y = 0;
    x_failed = 0;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable)
        return 0;
    if (!XTranslateCoordinates(d, w, a.root, 0, 0, &x, &y, &child) || x_failed)
        return 0;
    int screen_w = DisplayWidth(d, DefaultScreen(d)), screen_h = DisplayHeight(d, DefaultScreen(d));
    int left = x < 0 ? -x : 0, top = y < 0 ? -y : 0;
    int right = x + a.width > screen_w ? screen_w - x : a.width;
    int bottom = y + a.height > screen_h ? screen_h - y : a.height;
    if (right <= left || bottom <= top)
        return 0;
    XImage *image = XGetImage(d, w, left, top, (unsigned)(right - left), (unsigned)(bottom - top), AllPlanes, ZPixmap);
    XSync(d, False);
    if (!image || x_failed) {
        if (image)
            XDestroyImage(image);
        return 0;
    }
    uint64_t h = 1469598103934665603ull;
    const int numbers[] = {x, y, a.width, a.height};
    for (size_t i = 0; i < sizeof numbers / sizeof numbers[0]; ++i)
        h = (h ^ (uint64_t)(unsigned)numbers[i]) * 1099511628211ull;
    const size_t bytes = (size_t)image->bytes_per_line * (size_t)image->height;
    const unsigned char *p = (const unsigned char *)image->data;
    for (size_t i = 0; i < bytes; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    XDestroyImage(image);
    return h ? h : 1;
}

static pid_t start_program(char **argv) {
    pid_t child = fork();
    if (child == 0) {
        /* A group of its own, so that ending it ends what it started. */
        setpgid(0, 0);
        /* Standard output carries only the figure. */
        dup2(2, 1);
        execvp(argv[0], argv);
        fprintf(stderr, "first_drawn: cannot start %s: %s\n", argv[0], strerror(errno));
        _exit(127);
    }
    return child;
}

/* The processor time the process has used so far, in ms; 0 if unknown. */
static double cpu_ms(pid_t child) {
    char path[64], line[1024];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)child);
    FILE *f = fopen(path, "r");
    if (!f)
        return 0;
    const size_t n = fread(line, 1, sizeof line - 1, f);
    fclose(f);
    line[n] = 0;
    /* The fields after the command's name, which may hold blanks and
       parentheses: the 14th and 15th of the line are user and system time. */
    const char *p = strrchr(line, ')');
    unsigned long user = 0, system = 0;
    if (!p || sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
        return 0;
    return (double)(user + system) * 1000.0 / (double)sysconf(_SC_CLK_TCK);
}

static int ended(pid_t child, int *status) { return waitpid(child, status, WNOHANG) == child; }

static void stop_program(pid_t child) {
    int status = 0;
    if (ended(child, &status))
        return;
    kill(child, SIGTERM);
    const double deadline = now_ms() + 2000.0;
    while (now_ms() < deadline) {
        if (ended(child, &status))
            return;
        struct timespec t = {0, 10 * 1000000L};
        nanosleep(&t, NULL);
    }
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
}

static int usage(void) {
    fprintf(stderr, "usage: first_drawn [--quiet MS] [--deadline S] <title> <program> [arguments...]\n");
    return 2;
}

int main(int argc, char **argv) {
    double quiet = 500.0, deadline_s = 60.0;
    int i = 1;
    for (; i + 1 < argc && !strncmp(argv[i], "--", 2); i += 2) {
        if (!strcmp(argv[i], "--quiet"))
            quiet = atof(argv[i + 1]);
        else if (!strcmp(argv[i], "--deadline"))
            deadline_s = atof(argv[i + 1]);
        else
            return usage();
    }
    if (argc - i < 2 || quiet <= 0 || deadline_s <= 0)
        return usage();
    const char *title = argv[i];
    const int trace = getenv("FIRST_DRAWN_TRACE") != NULL;
    char **program = argv + i + 1;

    Display *d = XOpenDisplay(NULL);
    int damage_event = 0, damage_error = 0;
    if (!d || !XDamageQueryExtension(d, &damage_event, &damage_error)) {
        fprintf(stderr, "first_drawn: no display with the damage extension\n");
        return 2;
    }
    XSetErrorHandler(note_error);

    const double start = now_ms();
    const double deadline = start + deadline_s * 1000.0;
    if (trace)
        fprintf(stderr, "first_drawn: start at %.1f\n", start);
    pid_t child = start_program(program);
    if (child < 0) {
        perror("first_drawn: fork");
        return 1;
    }

    Window window = 0;
    Damage damage = 0;
    uint64_t picture = 0;
    double appeared = 0.0, changed = 0.0, used = 0.0;
    int status = 0, result = 1;
    const char *why = "no window was drawn before the deadline";
    for (;;) {
        const double t = now_ms();
        if (ended(child, &status)) {
            why = "the program ended before its window was drawn";
            child = 0;
            break;
        }
        if (picture && t - changed >= quiet) {
            result = 0;
            break;
        }
        if (t >= deadline)
            break;
        if (!window) {
            window = find_window(d, DefaultRootWindow(d), title, 2);
            if (window) {
                x_failed = 0;
                damage = XDamageCreate(d, window, XDamageReportNonEmpty);
                XSync(d, False);
                if (x_failed)
                    window = damage = 0;
            }
        }
        int dirty = window != 0 && !picture;
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == damage_event + XDamageNotify && ((XDamageNotifyEvent *)&e)->drawable == window) {
                XDamageSubtract(d, damage, None, None);
                dirty = 1;
            }
        }
        if (window && dirty) {
            const uint64_t seen = picture_of(d, window);
            if (!seen) {
                /* Gone or unmapped: looked for again, its drawing starts over. */
                window = damage = 0;
                picture = 0;
                continue;
            }
            if (seen != picture) {
                picture = seen;
                appeared = changed = now_ms();
                used = cpu_ms(child);
                if (trace)
                    fprintf(stderr, "first_drawn: a new picture at %.1f ms\n", appeared - start);
            }
        }
        /* Until the window is found it is looked for every few
           milliseconds; then the server's damage reports wake the loop. */
        struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, window ? 20 : 5);
    }
    if (child)
        stop_program(child);
    if (result != 0) {
        fprintf(stderr, "first_drawn: \"%s\": %s\n", title, why);
        return 1;
    }
    printf("%.1f %.0f\n", appeared - start, used);
    return 0;
}
