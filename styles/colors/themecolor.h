/*
** styles/colors/themecolor.h
** The "themecolor" object: reads, sets and watches a named interface
** colour from a patcher.
*/
#pragma once

extern "C" {

/* Registers the class in the box namespace; a second call does nothing. */
void themecolor_initclass();

} // extern "C"
