/*
** objects/registry/table_hook.h
** Table access: what the library exports (qor/table.h), and the hook
** through which loading a legacy document hands table contents to the
** table objects.
*/
#pragma once

#include "qor/table.h"
