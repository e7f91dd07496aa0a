/*
** core/attributes/attr_boot.cpp
** Making the attribute and filter classes at the object system's boot, in
** the order later classes rely on: the filter classes describe their own
** fields with offset attributes.
*/
#include "core/attributes/attr_internal.h"
#include "qor/symbol.h"

#include <mutex>

extern "C" {

void attr_init(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        qor::attr_syms();
        qor::attr_value_initclass();
        qor::attr_perthread_initclass();
        qor::attr_offset_initclass();
        qor::attr_offset_array_initclass();
        qor::attr_filter_clip_initclass();
        qor::attr_filter_proc_initclass();
        gensym("atom_long");
    });
}

} // extern "C"
