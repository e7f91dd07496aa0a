/*
** core/threads/mutex_object.h
** The mutex object's record, for the code that locks the mutex it holds.
*/
#pragma once

#include "qor/systhread.h"
#include "qor/types.h"

struct mutex_object {
    object m_ob;
    systhread_mutex m_mutex;
};
