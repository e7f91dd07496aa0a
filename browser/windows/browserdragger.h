/*
** browser/windows/browserdragger.h
** The drag source of one file browser result, "browserdragger" ("nobox"):
** made with (window, row, kind); its "dragrole" is the result's kind and
** "getname" answers the name it goes by, the owner's when the owner has a
** "getname", else the result's file name.
*/
#pragma once

extern "C" void browserdragger_initclass(void);
