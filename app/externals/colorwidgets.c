/*
** app/externals/colorwidgets.c
** The colour widgets the colour pop-up places, shipped as the program's own
** external objects and found by name like any other: one source built as
** "sw2" (hue strip), "sw3" (saturation and brightness area), "sw4" (the
** variation row) and "sw5" (the colour grid), chosen by QOR_WIDGET.
**
** Colours travel as the 11-atom colour-info list: base colour, shown
** colour (four floats each), the variation's name, a long and a float.
** The pop-up pushes "colorinfo" into each widget; each hands what it
** shows on along its outlets, and a user's press tells the listeners
** "drag_start" and "drag_end" around the edit. The variation row tells
** "coloredited" with what it hands on, the grid "coloredited" with every
** colour that reaches it (the end of a chain of edits above it, or a new
** opacity), "colorchosen" (a cell clicked) and "colorstored" (a cell
** shift-clicked: the shown colour stored there; the data is the cell's
** index). Each class is made from its box dictionary.
*/
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

enum { HUE = 2, SATURATION = 3, VARIATION = 4, GRID = 5, CELLS = 30 };

typedef struct {
    jbox b;
    outlet *out0;
    outlet *out1;
    jrgba base;
    jrgba shown;
    symbol *transform;
    double brightness;
    double hue; /* the saturation area's hue: that of the last coloured colour it was given */
    double zod;
    double min;
    qlong count;
    qlong rows;
    qlong columns;
    dictionary *palette; /* borrowed: palettes live for the run */
    jrgba cell[CELLS];
    char filled[CELLS];
} t_widget;

/* Any function as a method pointer, the way classes store them. */
#define M(f) ((method)(void (*)(void))(f))

static qorclass *s_class;

static const long kFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;

static void colorinfo_atoms(t_widget *x, atom *info) {
    const jrgba *c[2] = {&x->base, &x->shown};
    for (int i = 0; i < 2; i++) {
        atom_setfloat(info + 4 * i, c[i]->red);
        atom_setfloat(info + 4 * i + 1, c[i]->green);
        atom_setfloat(info + 4 * i + 2, c[i]->blue);
        atom_setfloat(info + 4 * i + 3, c[i]->alpha);
    }
    atom_setsym(info + 8, x->transform);
    atom_setlong(info + 9, 0);
    atom_setfloat(info + 10, 0.);
}

static void hand_on(t_widget *x) {
    atom info[11];
    colorinfo_atoms(x, info);
    if (QOR_WIDGET == VARIATION || QOR_WIDGET == GRID)
        object_notify(x, gensym("coloredited"), info);
    outlet_anything(QOR_WIDGET == VARIATION ? x->out1 : x->out0, gensym("colorinfo"), 11, info);
}

/* Made from the box dictionary alone (the class is marked so in ext_main):
   argv[0] is the dictionary, its "#P" the patcher. */
static void *widget_new(symbol *s, qlong argc, atom *argv) {
    (void)s;
    dictionary *d = (dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return NULL;
    t_widget *x = (t_widget *)object_alloc(s_class);
    if (!x || jbox_new(&x->b, kFlags, argc, argv) != QERR_NONE) {
        if (x)
            object_free(x);
        return NULL;
    }
    x->b.b_object = &x->b.b_ob;
    x->out1 = (outlet *)outlet_new(x, NULL);
    x->out0 = (outlet *)outlet_new(x, NULL);
    x->base = x->shown = (jrgba){1, 0, 0, 1};
    x->transform = gensym("mix with black");
    x->brightness = 1;
    x->count = 5;
    x->rows = 3;
    x->columns = 10;
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

static void widget_free(t_widget *x) { jbox_free(&x->b); }

/* The hue of a colour, 0..1; -1 for a grey, which has none. */
static double hue_of(jrgba c) {
    const double hi = fmax(c.red, fmax(c.green, c.blue)), lo = fmin(c.red, fmin(c.green, c.blue));
    const double chroma = hi - lo;
    if (chroma <= 1e-9)
        return -1;
    double h;
    if (hi == c.red)
        h = fmod((c.green - c.blue) / chroma + 6, 6);
    else if (hi == c.green)
        h = (c.blue - c.red) / chroma + 2;
    else
        h = (c.red - c.green) / chroma + 4;
    return h / 6;
}

/* "colorinfo": the shown colour (atoms 5 to 8) becomes this widget's. */
static void widget_colorinfo(t_widget *x, symbol *s, qlong argc, atom *argv) {
    (void)s;
    if (argc < 8)
        return;
    x->base = (jrgba){atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2), atom_getfloat(argv + 3)};
    x->shown = (jrgba){atom_getfloat(argv + 4), atom_getfloat(argv + 5), atom_getfloat(argv + 6),
                       atom_getfloat(argv + 7)};
    /* A grey keeps the hue the area showed, so it does not turn red. */
    if (QOR_WIDGET == SATURATION && hue_of(x->shown) >= 0)
        x->hue = hue_of(x->shown);
    jbox_redraw(&x->b);
    if (QOR_WIDGET != GRID) {
        hand_on(x);
        return;
    }
    /* What reaches the grid is the edit the row above it ended with; the
       pop-up ignores the echo of its own push. */
    atom info[11];
    colorinfo_atoms(x, info);
    object_notify(x, gensym("coloredited"), info);
}

/* The grid's opacity, as a percentage. */
static void widget_float(t_widget *x, double percent) {
    x->shown.alpha = fmin(fmax(percent / 100., 0.), 1.);
    jbox_redraw(&x->b);
}

static void widget_int(t_widget *x, qlong percent) {
    widget_float(x, (double)percent);
    if (QOR_WIDGET == GRID) {
        atom info[11];
        colorinfo_atoms(x, info);
        object_notify(x, gensym("coloredited"), info);
    }
}

static void cell_from_info(t_widget *x, int i, qlong n, atom *info) {
    x->filled[i] = n >= 8;
    if (n >= 8)
        x->cell[i] = (jrgba){atom_getfloat(info + 4), atom_getfloat(info + 5), atom_getfloat(info + 6),
                             atom_getfloat(info + 7)};
}

/* "palette": a colour palette ("colors", "count") or a user palette
   ("usercolors": cells holding "colorinfo"). */
static void widget_palette(t_widget *x, dictionary *palette) {
    memset(x->filled, 0, sizeof x->filled);
    x->palette = palette;
    qlong n = 0;
    atom *v = NULL;
    if (palette && dictionary_getatoms(palette, gensym("colors"), &n, &v) == QERR_NONE) {
        for (int i = 0; i < CELLS && 4 * i + 3 < n; i++) {
            x->cell[i] = (jrgba){atom_getfloat(v + 4 * i), atom_getfloat(v + 4 * i + 1), atom_getfloat(v + 4 * i + 2),
                                 atom_getfloat(v + 4 * i + 3)};
            x->filled[i] = 1;
        }
    } else if (palette && dictionary_getatoms(palette, gensym("usercolors"), &n, &v) == QERR_NONE) {
        for (int i = 0; i < CELLS && i < n; i++) {
            if (atom_gettype(v + i) != ATOM_OBJ)
                continue;
            qlong k = 0;
            atom *info = NULL;
            if (dictionary_getatoms((dictionary *)atom_getobj(v + i), gensym("colorinfo"), &k, &info) == QERR_NONE)
                cell_from_info(x, i, k, info);
        }
    }
    jbox_redraw(&x->b);
}

/* "getcolorinfo" (cell, count out, atoms out): what a stored cell keeps,
   the shown colour; the caller frees the atoms. */
static void widget_getcolorinfo(t_widget *x, qlong cell, qlong *n, atom **info) {
    *n = 0;
    *info = NULL;
    if (cell < 0 || cell >= CELLS)
        return;
    *info = (atom *)sysmem_newptr(11 * sizeof(atom));
    if (!*info)
        return;
    colorinfo_atoms(x, *info);
    atom_setfloat(*info, x->shown.red);
    atom_setfloat(*info + 1, x->shown.green);
    atom_setfloat(*info + 2, x->shown.blue);
    atom_setfloat(*info + 3, x->shown.alpha);
    *n = 11;
}

/* "gettransforms" (count out, names out): the variations offered. */
static void widget_gettransforms(t_widget *x, qlong *n, symbol ***names) {
    (void)x;
    *names = (symbol **)sysmem_newptr(3 * sizeof(symbol *));
    *n = *names ? 3 : 0;
    if (*names) {
        (*names)[0] = gensym("mix with black");
        (*names)[1] = gensym("mix with white");
        (*names)[2] = gensym("mix with grey");
    }
}

static jrgba hsv(double h, double s, double v, double a) {
    const double r = fmod(h, 1.) * 6;
    const int i = (int)floor(r);
    const double f = r - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i % 6) {
    case 0: return (jrgba){v, t, p, a};
    case 1: return (jrgba){q, v, p, a};
    case 2: return (jrgba){p, v, t, a};
    case 3: return (jrgba){p, q, v, a};
    case 4: return (jrgba){t, p, v, a};
    default: return (jrgba){v, p, q, a};
    }
}

static jrgba variation_of(t_widget *x, int i) {
    const double mix = x->count > 1 ? x->min + (x->zod - x->min) * i / (double)(x->count - 1) : 0;
    double to = 0;
    if (x->transform == gensym("mix with white"))
        to = 1;
    else if (x->transform == gensym("mix with grey"))
        to = 0.5;
    return (jrgba){x->base.red + (to - x->base.red) * mix, x->base.green + (to - x->base.green) * mix,
                   x->base.blue + (to - x->base.blue) * mix, x->base.alpha};
}

/* The colour at a point of the widget, in its own pixels. */
static int pick(t_widget *x, double px, double py, double w, double h, jrgba *out, int *cell) {
    const double u = w > 0 ? fmin(fmax(px / w, 0), 0.999) : 0, v = h > 0 ? fmin(fmax(py / h, 0), 0.999) : 0;
    *cell = -1;
    switch (QOR_WIDGET) {
    case HUE: *out = hsv(u, 1, x->brightness, x->shown.alpha); return 1;
    case SATURATION: *out = hsv(x->hue, u, 1 - v, x->shown.alpha); return 1;
    case VARIATION: *out = variation_of(x, (int)(u * x->count)); return 1;
    default:
        *cell = (int)(v * x->rows) * (int)x->columns + (int)(u * x->columns);
        if (*cell < 0 || *cell >= CELLS || !x->filled[*cell])
            return 0;
        *out = x->cell[*cell];
        return 1;
    }
}

/* A press or a drag step at a point: the grid chooses or stores a cell,
   the others take the colour there and hand it on. */
static void widget_pointer(t_widget *x, object *view, qpt pt, qlong modifiers, int pressed) {
    qrect r;
    jbox_get_rect_for_view(&x->b.b_ob, view, &r);
    jrgba c;
    int cell;
    const int found = pick(x, pt.x, pt.y, r.width, r.height, &c, &cell);
    if (QOR_WIDGET == GRID) {
        if ((modifiers & 2) && cell >= 0 && cell < CELLS) { /* shift: store the shown colour here */
            x->cell[cell] = x->shown;
            x->filled[cell] = 1;
            object_notify(x, gensym("colorstored"), (void *)(intptr_t)cell);
        } else if (found) {
            x->shown = c;
            atom info[11];
            colorinfo_atoms(x, info);
            object_notify(x, gensym("colorchosen"), info);
        }
        jbox_redraw(&x->b);
        return;
    }
    if (pressed) /* one edit from press to release */
        object_notify(x, gensym("drag_start"), NULL);
    if (found) {
        x->shown = c;
        jbox_redraw(&x->b);
        hand_on(x);
    }
}

static void widget_mousedown(t_widget *x, object *view, qpt pt, qlong modifiers) {
    widget_pointer(x, view, pt, modifiers, 1);
}

static void widget_mousedrag(t_widget *x, object *view, qpt pt, qlong modifiers) {
    if (QOR_WIDGET != GRID)
        widget_pointer(x, view, pt, modifiers, 0);
}

static void widget_mouseup(t_widget *x, object *view, qpt pt, qlong modifiers) {
    (void)view, (void)pt, (void)modifiers;
    if (QOR_WIDGET != GRID)
        object_notify(x, gensym("drag_end"), NULL);
}

static void widget_paint(t_widget *x, object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    qrect r;
    if (!g || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return;
    const int columns = QOR_WIDGET == GRID ? (int)x->columns : QOR_WIDGET == VARIATION ? (int)x->count : 32;
    const int rows = QOR_WIDGET == GRID ? (int)x->rows : QOR_WIDGET == SATURATION ? 16 : 1;
    if (columns <= 0 || rows <= 0)
        return;
    const double w = r.width / columns, h = r.height / rows;
    for (int row = 0; row < rows; row++)
        for (int col = 0; col < columns; col++) {
            jrgba c;
            int cell;
            if (!pick(x, (col + 0.5) * w, (row + 0.5) * h, r.width, r.height, &c, &cell))
                c = (jrgba){0.85, 0.85, 0.85, 1};
            c.alpha = 1;
            jgraphics_set_source_jrgba(g, &c);
            jgraphics_rectangle(g, col * w, row * h, w + 0.5, h + 0.5);
            jgraphics_fill(g);
        }
}

/* A new variation is seen at once. */
static qerr set_transform(t_widget *x, void *attr, qlong argc, atom *argv) {
    (void)attr;
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM)
        return QERR_GENERIC;
    x->transform = atom_getsym(argv);
    jbox_redraw(&x->b);
    return QERR_NONE;
}

static void add_attr(const char *name, const char *type, size_t offset) {
    class_addattr(s_class, attr_offset_new(gensym(name), gensym(type), 0, NULL, NULL, (qlong)offset));
}

__attribute__((visibility("default"))) void ext_main(void *resources) {
    (void)resources;
    s_class = class_new(QOR_WIDGET_NAME, M(widget_new), M(widget_free), sizeof(t_widget), NULL,
                        ATOM_GIMME, 0);
    class_set_dictionary_constructor(s_class);
    jbox_initclass(s_class, kFlags);
    class_addmethod(s_class, M(widget_colorinfo), "colorinfo", ATOM_GIMME, 0);
    class_addmethod(s_class, M(widget_float), "float", ATOM_FLOAT, 0);
    class_addmethod(s_class, M(widget_int), "int", ATOM_LONG, 0);
    class_addmethod(s_class, M(widget_palette), "palette", ATOM_CANT, 0);
    class_addmethod(s_class, M(widget_getcolorinfo), "getcolorinfo", ATOM_CANT, 0);
    class_addmethod(s_class, M(widget_gettransforms), "gettransforms", ATOM_CANT, 0);
    class_addmethod(s_class, M(widget_paint), "paint", ATOM_CANT, 0);
    class_addmethod(s_class, M(widget_mousedown), "mousedown", ATOM_CANT, 0);
    class_addmethod(s_class, M(widget_mousedrag), "mousedrag", ATOM_CANT, 0);
    class_addmethod(s_class, M(widget_mouseup), "mouseup", ATOM_CANT, 0);
    class_addattr(s_class, attr_offset_new(gensym("transform"), gensym("symbol"), 0, NULL, M(set_transform),
                                           (qlong)offsetof(t_widget, transform)));
    add_attr("brightness", "float64", offsetof(t_widget, brightness));
    add_attr("zod", "float64", offsetof(t_widget, zod));
    add_attr("min", "float64", offsetof(t_widget, min));
    add_attr("count", "long", offsetof(t_widget, count));
    add_attr("rows", "long", offsetof(t_widget, rows));
    add_attr("columns", "long", offsetof(t_widget, columns));
    class_register(gensym("box"), s_class);
}
