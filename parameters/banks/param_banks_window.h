/*
** parameters/banks/param_banks_window.h
** The bank window of a parameter hub ("param_banks_window") and its table
** box ("param_banks_windata"): one row per bank, its name and its eight
** slots. The rows are the window's own copies of the bank records, made
** again whenever the hub's list changes, so that a bank the list frees or
** replaces never leaves a row pointing at it. Main thread only.
*/
#pragma once

#include "boxes/base/box_record.h"
#include "parameters/hub/parameter_hub_record.h"
#include "qor/jdataview.h"
#include "qor/types.h"

#include <memory>
#include <vector>

struct t_param_banks_windata {
    jbox b;
    t_jdataview *dv;
    object *owner; // the bank window
    double rowheight;
    double selectcolor[4], brgba[4], frgba[4];
    char busy; // while an edit is sent
};

struct t_param_banks_window {
    object ob;
    object *patcher; // the generated patcher; attached
    object *view;    // its first view; attached
    t_param_banks_windata *table;
    object *hub;
    // The rows: copies of the hub's banks, in list order.
    std::vector<std::unique_ptr<param_bank>> *rows;
};

namespace qor::bankwin {

// The table box's class ("box"); again does nothing.
void windata_initclass();
// The rows the window holds, shown again in order.
void windata_setrows(t_param_banks_windata *x, t_param_banks_window *window);
// The process-wide rectangle the next bank window opens at.
void window_savedrect(double rect[4]);

} // namespace qor::bankwin

extern "C" {

/* Registers both classes; again does nothing. */
void param_banks_init(void);

} // extern "C"
