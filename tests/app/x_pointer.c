#define _POSIX_C_SOURCE 199309L
/* tests/app/x_pointer.c: the user's hand on the test's X server. Each
   argument pair "click X,Y" or "move X,Y" is played in order through
   XTest at those screen pixels, with the button held for a moment as a
   hand holds it; "wait MS" pauses; "focus -" prints the title of the
   window that has the keyboard focus (its own or its nearest titled
   parent's), an empty line for none. Exit status 0 once the server took
   every event, 2 when the display or XTest is missing. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static void pause_ms(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

static void move_to(Display *d, int x, int y) {
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XSync(d, False);
}

static void print_focus(Display *d) {
    Window w = 0, root = 0, parent = 0, *children = NULL;
    int revert = 0;
    unsigned int count = 0;
    XGetInputFocus(d, &w, &revert);
    while (w && w != PointerRoot) {
        char *name = NULL;
        if (XFetchName(d, w, &name) && name) {
            printf("%s\n", name);
            XFree(name);
            return;
        }
        if (!XQueryTree(d, w, &root, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        if (parent == root)
            break;
        w = parent;
    }
    printf("\n");
}

int main(int argc, char **argv) {
    Display *d = XOpenDisplay(NULL);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!d || !XTestQueryExtension(d, &event, &error, &major, &minor)) {
        fprintf(stderr, "no display with XTest\n");
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        int x = 0, y = 0;
        if (!strcmp(argv[i], "wait")) {
            pause_ms(atol(argv[i + 1]));
        } else if (!strcmp(argv[i], "focus")) {
            print_focus(d);
        } else if (sscanf(argv[i + 1], "%d,%d", &x, &y) == 2 && !strcmp(argv[i], "move")) {
            move_to(d, x, y);
        } else if (sscanf(argv[i + 1], "%d,%d", &x, &y) == 2 && !strcmp(argv[i], "click")) {
            /* Arrive first, then press: the toolkit hit-tests the motion. */
            move_to(d, x, y);
            pause_ms(80);
            XTestFakeButtonEvent(d, 1, True, CurrentTime);
            XSync(d, False);
            pause_ms(120);
            XTestFakeButtonEvent(d, 1, False, CurrentTime);
            XSync(d, False);
        } else {
            fprintf(stderr, "unknown step: %s %s\n", argv[i], argv[i + 1]);
            XCloseDisplay(d);
            return 1;
        }
    }
    XCloseDisplay(d);
    return 0;
}
