/*
** parameters/record/param_info_codes.cpp
** The small numbers by which the interface functions name a parameter's
** attributes, both ways.
*/
#include "parameters/record/param_object.h"
#include "parameters/record/param_symbols.h"

#include "qor/symbol.h"

#include <mutex>
#include <unordered_map>

namespace {

// Code n names kNames[n + 1]; null names no attribute.
const char *const kNames[] = {
    "",
    "parameter_qorval",
    "parameter_type",
    "parameter_type_enable",
    "parameter_order",
    "parameter_longname",
    "parameter_shortname",
    "parameter_mmin",
    "parameter_mmax",
    "parameter_enum",
    "parameter_modmode",
    "parameter_modmin",
    "parameter_modmax",
    "parameter_initial_enable",
    "parameter_initial",
    "parameter_initial_editable",
    "parameter_unitstyle",
    "parameter_exponent",
    "parameter_steps",
    "parameter_speedlim",
    nullptr,
    "parameter_units",
    "parameter_info",
    "parameter_focus",
    "parameter_invisible",
    "parameter_automation_value",
    "parameter_automation_state",
    "parameter_modulation_value",
    "parameter_dirty",
    "parameter_assignment_text_midi",
    "parameter_assignment_text_key",
    "parameter_assignment_text_macro",
    "parameter_learning_mode",
    "parameter_fileref_path",
    "parameter_fileref_displaypath",
    "parameter_fileref_displayname",
    "devicestatechanged",
    "parameter_defer",
    "parameter_annotation_name",
    "parameter_noblobcache",
    "parameter_range",
};
// Counts the null gap too: 41 entries, so codes run from -1 to 39, and "parameter_range" at index
// 40 is code 39. A name inserted midway shifts the code of each one after it.
constexpr qlong kCodes = sizeof(kNames) / sizeof(kNames[0]);

std::once_flag g_once;
symbol *g_by_code[kCodes];
// Keys are symbol pointers, so a lookup compares addresses and relies on gensym giving one symbol
// per name.
std::unordered_map<symbol *, qlong> *g_by_name;

void make() {
    g_by_name = new std::unordered_map<symbol *, qlong>();
    for (qlong i = 0; i < kCodes; i++) {
        // The gap at index 20 leaves code 19 null in this table and absent from the map.
        g_by_code[i] = kNames[i] ? gensym(kNames[i]) : nullptr;
        if (g_by_code[i])
            g_by_name->emplace(g_by_code[i], i - 1);
    }
}

} // namespace

extern "C" {

// Both lookups call this first; call_once holds concurrent callers until the tables are filled,
// and since nothing writes them later, they are read without a lock.
void parameter_infocode_init(void) { std::call_once(g_once, make); }

symbol *param_object_infocode2symbol(qlong code) {
    parameter_infocode_init();
    // The bounds are tested before the shift by one, so -2 or 40 gives null instead of reading
    // outside the table.
    return code >= -1 && code < kCodes - 1 ? g_by_code[code + 1] : nullptr;
}

qlong param_object_symbol2infocode(symbol *name) {
    parameter_infocode_init();
    auto it = name ? g_by_name->find(name) : g_by_name->end();
    // A miss cannot be -1, which is the empty symbol's code.
    return it == g_by_name->end() ? -2 : it->second;
}

} // extern "C"
