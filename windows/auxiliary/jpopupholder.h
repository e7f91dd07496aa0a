/*
** windows/auxiliary/jpopupholder.h
** The least "jpopupholder" window class (namespace "nobox"): the window of
** a patcher view made with the kind "jpopupholder" and an options
** dictionary. It floats without a border at the patcher's "defrect",
** closes with its "ownerview" (a patcher view), and keeps the other
** options ("autodismiss", "followownerview", "borderthickness",
** "bordercolor", "animationtime", "animationgrowpos", "bordercornersize",
** "candragbackground") as given.
*/
#pragma once

#include "qor/object.h"

void jpopupholder_initclass();
