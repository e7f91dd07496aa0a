/*
** dataview/table/testboxes/jdatatest.h
** The data view test boxes "jdatatest" (a five-column sectioned table
** using every kind of cell) and "fcb" (an editable grid of numbers),
** registered in the "box" namespace. Each box's data view is its "dv"
** attribute (read only, not saved).
*/
#pragma once

extern "C" {
// Registers "jdatatest" and "fcb".
void jdatatest_initclass(void);
void fcb_initclass(void);
}
