/*
** parameters/mapping/parameter_map_window.h
** The mappings window of a table ("parameter_map_window") and its table
** box ("parameter_map_windata"): the records both files share.
**
** The window shows copies of the table's records: the table frees a
** deleted mapping at once, while the rows are refilled only when the
** refresh runs, and a repaint in between must not read freed memory.
*/
#pragma once

#include "parameters/mapping/parameter_map_record.h"

#include "qor/jbox.h"
#include "qor/jdataview.h"
#include "qor/jgraphics.h"

#include <vector>

namespace qor::mapping {

struct MapWindow {
    object ob;
    object *patcher;        // the top-level patcher shown
    object *window_patcher; // the generated patcher forming the window
    object *view;           // the window patcher's view
    object *table_box;      // the "parameter_map_windata" box
    object *tab;
    object *line;
    symbol *filter; // the source type shown
    // Copies of the last records received, in table order: the rows
    // point into it, so it changes only while the view is empty.
    std::vector<parameter_mapinfo> *rows;
    parameter_map *table;
};

struct MapWinData {
    jbox b;
    object *owner; // the window
    t_jdataview *dv;
    double selectcolor[4];
    double brgba[4];
    double frgba[4];
    double rowheight;
    bool busy; // a cell edit is being applied
};

void windata_initclass();

// The box's rows: emptied, then the given records (copies the window
// keeps) added.
void windata_setrows(MapWinData *x, std::vector<parameter_mapinfo *> &rows);
// The selected rows' records, in row order.
std::vector<parameter_mapinfo *> windata_selected(MapWinData *x);

// The window's filter as the source type a tab index names.
symbol *filter_for_tab(qlong index, symbol *name);

} // namespace qor::mapping
