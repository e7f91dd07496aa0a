/*
** objects/widgets/svgcolor_record.h
** The layout of the "svgcolor" box, which its component reads, and the
** two rules both halves share: adding a colour pair to a table, and which
** state table a paint applies.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"

class SvgButtonComponent;

namespace qor::svgcolor {

// Tables by index: 0 "remap_global", 1 "remap_mouseover", 2
// "remap_mousedown", 3 "remap_on", 4 "remap_off".
constexpr int kTables = 5;
constexpr int kPairs = 8;
constexpr int kGlobal = 0, kMouseOver = 1, kMouseDown = 2, kOn = 3, kOff = 4;

struct RemapTable {
    jrgba from[kPairs];
    jrgba to[kPairs];
    qlong count;
};

// A repeated source replaces its pair; a ninth distinct source is
// dropped. False when nothing changed.
bool add_pair(RemapTable &table, const jrgba &from, const jrgba &to);

// The state table a paint applies over the global one, by the pointer and
// the on state, each falling through to the next while it has no pairs.
int choose_table(bool down, bool over, bool on, const qlong counts[kTables]);

// The index of a table's message name, -1 for any other name.
int table_index(const symbol *name);

} // namespace qor::svgcolor

struct t_svgcolor {
    jbox b;
    SvgButtonComponent *component; // the last view's, which owns it
    object *view;
    symbol *filename;
    symbol *dataname;
    symbol *dragrole;
    qlong dataindex;
    qlong value;
    char togglemode;
    char draggable;
    char freesize;
    char pulsating;
    char visible;
    char drawcontentarea;
    qor::svgcolor::RemapTable tables[qor::svgcolor::kTables];
    dictionary *dict; // retained, released with the box or the next one
    qlong bordersize;
    jrgba remap_storage; // what the four colour attributes read: never set
};
