/*
** browser/catalog/catalog_classes.cpp
** The catalogue folder's start-up step: its classes in the order the
** patcher's start-up makes them, then the catalogue read.
*/
#include "browser/catalog/catalog_classes.h"

#include "browser/catalog/obc.h"
#include "browser/catalog/objdata.h"
#include "browser/catalog/objectinfo.h"
#include "browser/catalog/palettepopup.h"
#include "browser/catalog/querylist.h"

#include <mutex>

void catalog_initclasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        objectinfo_initclasses();
        obc_initclass();
        querylist_initclass();
        palettepopup_initclass();
        objdata_init();
    });
}
