/*
** core/classes/subclass.h
** What the object files share about derived classes: the class stack of an
** object as the calling thread sees it, and the construction scope that
** lets a subclass which took its superclass's constructor still get an
** instance of its own.
*/
#pragma once

#include "core/classes/class_record.h"

namespace qor {

/* The class whose method version runs on x for this thread, or null. */
qorclass *class_stack_get(void *x);

/* True when ancestor is sub's superclass, or that one's, and so on. */
bool class_derives_from(const qorclass *sub, const qorclass *ancestor);

/* Held around a constructor call on a class c: when c's constructor is
   one it inherited, the inheritance slot names c for the call's duration,
   so that the superclass's object_alloc allocates an instance of c. The
   slot is given back as it was. */
class InheritedConstruction {
public:
    explicit InheritedConstruction(qorclass *c);
    ~InheritedConstruction();
    InheritedConstruction(const InheritedConstruction &) = delete;
    InheritedConstruction &operator=(const InheritedConstruction &) = delete;

private:
    bool active = false;
    qorclass *previous = nullptr;
    qorclass *armed = nullptr;
};

} // namespace qor
