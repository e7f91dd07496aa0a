#define _POSIX_C_SOURCE 199309L
/* tests/app/x_pointer.c: the user's hand on the test's X server. Each
   argument pair is one step, played in order through XTest:
     click X,Y | rightclick X,Y | doubleclick X,Y | move X,Y
     press X,Y | release X,Y    (the left button alone)
     drag X,Y:X2,Y2             (pressed at the first, moved in steps, let go)
     key COMBO                  (e.g. ctrl+n, ctrl+shift+z, Return, Delete)
     type TEXT                  (printable ASCII, shifted where it must be)
     wait MS | focus - | clipboard -
   Buttons are held for a moment as a hand holds them. "focus -" prints
   the title of the window that has the keyboard focus (its own or its
   nearest titled parent's), an empty line for none; "clipboard -" prints
   the text the CLIPBOARD selection holds, nothing when no one owns it.
   Exit status 0 once the server took every event, 1 for a step it does
   not know, 2 when the display or XTest is missing. */
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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

static void button(Display *d, unsigned int which, int down) {
    XTestFakeButtonEvent(d, which, down ? True : False, CurrentTime);
    XSync(d, False);
}

/* Arrive first, then press: the toolkit hit-tests the motion. */
static void click_at(Display *d, unsigned int which, int x, int y) {
    move_to(d, x, y);
    pause_ms(80);
    button(d, which, 1);
    pause_ms(120);
    button(d, which, 0);
}

static void drag(Display *d, int x, int y, int x2, int y2) {
    move_to(d, x, y);
    pause_ms(80);
    button(d, 1, 1);
    pause_ms(100);
    for (int i = 1; i <= 10; i++) {
        move_to(d, x + (x2 - x) * i / 10, y + (y2 - y) * i / 10);
        pause_ms(30);
    }
    pause_ms(100);
    button(d, 1, 0);
}

static void key_code(Display *d, KeyCode code, int down) {
    XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
    XSync(d, False);
}

/* A keysym with the modifiers it needs held around it; false for one the
   keyboard map lacks. */
static int stroke(Display *d, KeySym sym, int ctrl, int shift, int alt) {
    KeyCode code = XKeysymToKeycode(d, sym);
    if (!code)
        return 0;
    /* A symbol found only at the shifted level needs Shift. */
    if (XkbKeycodeToKeysym(d, code, 0, 0) != sym && XkbKeycodeToKeysym(d, code, 0, 1) == sym)
        shift = 1;
    KeyCode held[3] = {ctrl ? XKeysymToKeycode(d, XK_Control_L) : 0,
                       shift ? XKeysymToKeycode(d, XK_Shift_L) : 0,
                       alt ? XKeysymToKeycode(d, XK_Alt_L) : 0};
    for (int i = 0; i < 3; i++)
        if (held[i])
            key_code(d, held[i], 1);
    key_code(d, code, 1);
    pause_ms(30);
    key_code(d, code, 0);
    for (int i = 2; i >= 0; i--)
        if (held[i])
            key_code(d, held[i], 0);
    pause_ms(30);
    return 1;
}

/* "ctrl+shift+z": modifiers, then a key name as Xlib knows it (a single
   character stands for itself). */
static int combo(Display *d, const char *text) {
    int ctrl = 0, shift = 0, alt = 0;
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%s", text);
    char *name = buffer, *plus;
    while ((plus = strchr(name, '+')) && plus[1]) {
        *plus = 0;
        if (!strcmp(name, "ctrl"))
            ctrl = 1;
        else if (!strcmp(name, "shift"))
            shift = 1;
        else if (!strcmp(name, "alt"))
            alt = 1;
        else
            return 0;
        name = plus + 1;
    }
    KeySym sym = strlen(name) == 1 ? (KeySym)(unsigned char)name[0] : XStringToKeysym(name);
    return sym != NoSymbol && stroke(d, sym, ctrl, shift, alt);
}

static int type_text(Display *d, const char *text) {
    for (const char *c = text; *c; c++) {
        KeySym sym = *c == ' ' ? XK_space : (KeySym)(unsigned char)*c;
        if (!stroke(d, sym, 0, 0, 0))
            return 0;
    }
    return 1;
}

/* Asks the CLIPBOARD's owner for its text, as a pasting program does. */
static void print_clipboard(Display *d) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom into = XInternAtom(d, "QOR_TEST_CLIPBOARD", False);
    if (XGetSelectionOwner(d, clipboard) == None) {
        XDestroyWindow(d, w);
        return;
    }
    XConvertSelection(d, clipboard, utf8, into, w, CurrentTime);
    XFlush(d);
    for (int tries = 0; tries < 300; tries++) {
        XEvent e;
        if (XCheckTypedWindowEvent(d, w, SelectionNotify, &e)) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char *data = NULL;
            if (e.xselection.property != None &&
                XGetWindowProperty(d, w, into, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                                   &count, &after, &data) == Success && data) {
                fwrite(data, 1, count, stdout);
                XFree(data);
            }
            break;
        }
        pause_ms(10);
    }
    XDestroyWindow(d, w);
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
        int x = 0, y = 0, x2 = 0, y2 = 0;
        if (!strcmp(argv[i], "wait")) {
            pause_ms(atol(argv[i + 1]));
        } else if (!strcmp(argv[i], "focus")) {
            print_focus(d);
        } else if (sscanf(argv[i + 1], "%d,%d", &x, &y) == 2 && !strcmp(argv[i], "move")) {
            move_to(d, x, y);
        } else if (!strcmp(argv[i], "clipboard")) {
            print_clipboard(d);
        } else if (!strcmp(argv[i], "key") && combo(d, argv[i + 1])) {
        } else if (!strcmp(argv[i], "type") && type_text(d, argv[i + 1])) {
        } else if (sscanf(argv[i + 1], "%d,%d", &x, &y) == 2 && !strcmp(argv[i], "click")) {
            click_at(d, 1, x, y);
        } else if (sscanf(argv[i + 1], "%d,%d", &x, &y) == 2 && !strcmp(argv[i], "rightclick")) {
            click_at(d, 3, x, y);
        } else if (sscanf(argv[i + 1], "%d,%d", &x, &y) == 2 && !strcmp(argv[i], "doubleclick")) {
            click_at(d, 1, x, y);
            pause_ms(60);
            button(d, 1, 1);
            pause_ms(60);
            button(d, 1, 0);
        } else if (sscanf(argv[i + 1], "%d,%d", &x, &y) == 2 && !strcmp(argv[i], "press")) {
            move_to(d, x, y);
            pause_ms(80);
            button(d, 1, 1);
        } else if (sscanf(argv[i + 1], "%d,%d", &x, &y) == 2 && !strcmp(argv[i], "release")) {
            move_to(d, x, y);
            pause_ms(80);
            button(d, 1, 0);
        } else if (!strcmp(argv[i], "drag") &&
                   sscanf(argv[i + 1], "%d,%d:%d,%d", &x, &y, &x2, &y2) == 4) {
            drag(d, x, y, x2, y2);
        } else {
            fprintf(stderr, "unknown step: %s %s\n", argv[i], argv[i + 1]);
            XCloseDisplay(d);
            return 1;
        }
    }
    XCloseDisplay(d);
    return 0;
}
