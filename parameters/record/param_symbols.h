/*
** parameters/record/param_symbols.h
** The symbols the parameter layer compares with, made once at the object
** system's boot so that no value path looks a name up.
*/
#pragma once

#include "qor/types.h"

#include <atomic>

struct ParamSymbols {
    symbol *empty;
    symbol *valueof;
    symbol *parameter_order, *parameter_index, *parameter_linknames, *parameter_longname,
        *parameter_scriptname, *parameter_shortname, *parameter_type, *parameter_mmin,
        *parameter_mmax, *parameter_qorval, *parameter_enum, *parameter_enum_icons,
        *parameter_range, *parameter_lmin, *parameter_lmax, *parameter_liveval,
        *parameter_modmode, *parameter_modmin, *parameter_modmax, *parameter_modrange,
        *parameter_initial_enable, *parameter_initial, *parameter_initial_editable,
        *parameter_unitstyle, *parameter_exponent, *parameter_steps, *parameter_speedlim,
        *parameter_defer, *parameter_units, *parameter_info, *parameter_bogus, *parameter_focus,
        *parameter_annotation_name, *parameter_invisible, *parameter_type_enable,
        *parameter_automation_value, *parameter_modulation_value, *parameter_automation_state,
        *parameter_dirty, *parameter_assignment_text_midi, *parameter_assignment_text_key,
        *parameter_assignment_text_macro, *parameter_learning_mode, *parameter_mapping_index,
        *parameter_fileref_path, *parameter_fileref_displaypath, *parameter_fileref_displayname,
        *parameter_noblobcache;
    // The owner's mirror attributes.
    symbol *m_type, *m_range, *m_modmode, *m_modrange, *m_unitstyle, *m_exponent, *m_steps,
        *m_speedlim, *m_defer, *m_units, *m_info, *m_invisible, *m_initial, *m_mapping_index,
        *m_enum_icons;
    symbol *parameter_mappable, *parameter_valuemodified, *parameter_overrides, *enumenabled;
    symbol *param_object, *param_automate, *param_modulate, *_parameter, *_parameter_hub;
    symbol *loadbang_parameter, *devicestatechanged;
    symbol *old_longname, *parameter_minmax, *override_watch;
    // Messages and names of other layers the record uses.
    symbol *free, *attr_added, *attr_deleted, *attr_modified, *modified, *setvalueof, *varname,
        *getname, *getlearningcolor, *begingesture, *liveowner, *juv_device, *sprintf, *getargs,
        *eval, *valuetostring, *valuetoeditstring, *stringtovalue, *editstringtovalue, *nobox, *box,
        *scheduler_key, *patcher_key, *box_key, *disabled, *fileref_changed, *param_hub, *jpatcher,
        *getplugdevice;
};

/* Makes the symbols; once, from parameter_init (later calls do nothing). */
void parameter_symbol_init(void);
namespace qor {
extern ParamSymbols param_symbols_table;
extern std::atomic<bool> param_symbols_made;
} // namespace qor
/* The symbols; made on first use when the boot has not made them yet.
   Every step of a value set asks: after the boot the answer is one load. */
inline const ParamSymbols &param_syms() {
    if (!qor::param_symbols_made.load(std::memory_order_acquire))
        parameter_symbol_init();
    return qor::param_symbols_table;
}
/* How many distinct texts the table made. */
long parameter_symbol_count(void);
