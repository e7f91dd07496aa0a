/*
** browser/catalog/catalog_classes.h
** The catalogue folder's classes and its reading, made once at start-up
** in the browser's class step.
*/
#pragma once

// The object-info classes, "obc", "querylist", "palettepopup" and
// "webtest", then the catalogue itself.
void catalog_initclasses();
