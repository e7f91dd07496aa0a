/*
** browser/windows/browser_communicator.h
** The object the documentation browser's pages would talk to the program
** through. None is ever made; quitting frees one that exists.
*/
#pragma once

#include "qor/types.h"

extern "C" {
// Class set-up: registers nothing.
void unibrowser_communicator_initclass();
// The quit step: frees the communicator when there is one.
void unibrowser_communicator_shutdown();
}
