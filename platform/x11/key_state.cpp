/*
** platform/x11/key_state.cpp
** Key, button and focus state over the private Xlib connection. The
** toolkit's connection belongs to the message thread; the scheduler asks
** for Command-period from its own, so the state is read on a connection
** of our own.
*/
#include "platform/x11/key_state.h"

#include "platform/x11/window_activation.h"
#include "platform/x11/x_connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <unistd.h>

namespace qor::platform {

namespace {

// The server answers with 256 bits, one per keycode, eight to a byte with the lowest code in the
// lowest bit: keycode 38 is byte 38 >> 3 = 4, bit 38 & 7 = 6.
bool keymap_has(Display *d, KeyCode code) {
    char keys[32];
    XQueryKeymap(d, keys);
    return (keys[code >> 3] >> (code & 7)) & 1;
}

// None stands both for a top-level window, whose parent is the root, and for a failed query, so a
// walk up the tree ends in either case.
Window parent_of(Display *d, Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n))
        return None;
    // XQueryTree allocates the child list even though only the parent is wanted here; it is the
    // caller's to free.
    if (children)
        XFree(children);
    return parent == root ? None : parent;
}

/* The window the keys go to: the focus, or the top-level window under the
   pointer when the focus follows it. */
Window key_window(Display *d) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    // A focus of None is returned as it is and means that no window gets the keys.
    if (focus != PointerRoot)
        return focus;
    Window root = 0, child = None;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    // The child is the root's direct child under the pointer, or None when the pointer is over the
    // bare root.
    return child;
}

/* Legacy virtual key codes 0 to 126 and the keysyms they stand for. */
struct CodeKey {
    unsigned char code;
    unsigned long keysym;
};

// Codes with no entry, such as 10 or 52, have no keysym and so never read as down.
constexpr CodeKey code_keys[] = {
    {0, XK_a},         {1, XK_s},          {2, XK_d},          {3, XK_f},
    {4, XK_h},         {5, XK_g},          {6, XK_z},          {7, XK_x},
    {8, XK_c},         {9, XK_v},          {11, XK_b},         {12, XK_q},
    {13, XK_w},        {14, XK_e},         {15, XK_r},         {16, XK_y},
    {17, XK_t},        {18, XK_1},         {19, XK_2},         {20, XK_3},
    {21, XK_4},        {22, XK_6},         {23, XK_5},         {24, XK_equal},
    {25, XK_9},        {26, XK_7},         {27, XK_minus},     {28, XK_8},
    {29, XK_0},        {30, XK_bracketright}, {31, XK_o},      {32, XK_u},
    {33, XK_bracketleft}, {34, XK_i},      {35, XK_p},         {36, XK_Return},
    {37, XK_l},        {38, XK_j},         {39, XK_apostrophe}, {40, XK_k},
    {41, XK_semicolon}, {42, XK_backslash}, {43, XK_comma},    {44, XK_slash},
    {45, XK_n},        {46, XK_m},         {47, XK_period},    {48, XK_Tab},
    {49, XK_space},    {50, XK_grave},     {51, XK_BackSpace}, {53, XK_Escape},
    {55, XK_Control_L}, {56, XK_Shift_L},  {57, XK_Caps_Lock}, {58, XK_Alt_L},
    {59, XK_Super_L},  {96, XK_F5},        {97, XK_F6},        {98, XK_F7},
    {99, XK_F3},       {100, XK_F8},       {101, XK_F9},       {103, XK_F11},
    {109, XK_F10},     {111, XK_F12},      {114, XK_Help},     {115, XK_Home},
    {116, XK_Prior},   {117, XK_Delete},   {118, XK_F4},       {119, XK_End},
    {120, XK_F2},      {121, XK_Next},     {122, XK_F1},       {123, XK_Left},
    {124, XK_Right},   {125, XK_Down},     {126, XK_Up},
};

} // namespace

unsigned long key_state_keysym(long code) {
    // The code is compared as a long, not narrowed first, so 256 does not pass for code 0.
    for (const CodeKey &k : code_keys)
        if (k.code == code)
            return k.keysym;
    // Zero can mean "none" because no entry has keysym 0; code 0 itself is a real key, XK_a.
    return 0;
}

bool key_state_keysym_down(unsigned long keysym) {
    // Stays false when the callback does not run.
    bool down = false;
    if (keysym != 0)
        with_x_connection([&](void *display) {
            Display *d = static_cast<Display *>(display);
            const KeyCode code = XKeysymToKeycode(d, keysym);
            // Keycode 0 means the keyboard has no key for the keysym, so its bit is not looked at.
            down = code != 0 && keymap_has(d, code);
        });
    return down;
}

// Code 47 becomes XK_period, then the server's keycode for it, then one bit of the key map; an
// unlisted code becomes keysym 0 and gives false without a query.
bool key_state_code_down(long code) { return key_state_keysym_down(key_state_keysym(code)); }

bool key_state_left_button_down() {
    // Starts with no button set, so without a connection the answer is false.
    unsigned int mask = 0;
    with_x_connection([&](void *display) {
        Display *d = static_cast<Display *>(display);
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    });
    return (mask & Button1Mask) != 0;
}

bool key_state_process_in_front() {
    bool ours = false;
    with_x_connection([&](void *display) {
        Display *d = static_cast<Display *>(display);
        const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
        // The focus may lie on an inner window that carries no process id, so each window around
        // it is tried until one matches or the top level is passed.
        for (Window w = key_window(d); w != None && w != PointerRoot && !ours; w = parent_of(d, w))
            ours = window_has_pid(d, w, pid_atom, getpid());
    });
    return ours;
}

} // namespace qor::platform
