/*
** dataview/dataview_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

extern "C" {

/* Called when an object flagged for the console is freed: nothing to do,
   posters are forgotten through their "free" notice. */
void object_consolepurge();
/* The file preferences window's classes, at early start-up. */
void filepreferences_initclass();
/* The tree model's classes and the tree test box "jdatatreetest". */
void jdatatree_initclass(void);
/* The data view test boxes "jdatatest" and "fcb". */
void jdatatest_initclass(void);

} // extern "C"
