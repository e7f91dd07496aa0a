/*
** parameters/record/param_symbols.cpp
** The parameter layer's symbol table.
*/
#include "parameters/record/param_symbols.h"

#include "qor/symbol.h"

#include <atomic>
#include <iterator>
#include <mutex>
#include <set>
#include <string>

namespace qor {
// Fills one process-wide table of interned symbols, so that other code compares pointers instead
// of strings. The first param_syms call, or an explicit parameter_symbol_init, runs make under a
// once flag, then raises the atomic flag that sends later param_syms calls straight to the table.
// The table is written in make alone and is read without a lock, so its fields must not change
// after that.
ParamSymbols param_symbols_table;
// False from constant initialization, so a param_syms call made during another source file's
// static initialization still finds a valid flag and builds the table.
std::atomic<bool> param_symbols_made{false};
} // namespace qor

namespace {

// Every text the parameter layer's parts compare with.
const char *const kTexts[] = {
    "valueof", "parameter_order", "parameter_index", "parameter_linknames",
    "parameter_longname", "parameter_scriptname", "parameter_shortname", "parameter_type",
    "parameter_mmin", "parameter_mmax", "parameter_qorval", "parameter_enum",
    "parameter_enum_icons", "parameter_range", "parameter_lmin", "parameter_lmax",
    "parameter_liveval", "parameter_modmode", "parameter_modmin", "parameter_modmax",
    "parameter_modrange", "parameter_initial_enable", "parameter_initial",
    "parameter_initial_editable", "parameter_unitstyle", "parameter_exponent", "parameter_steps",
    "parameter_speedlim", "parameter_defer", "parameter_units", "parameter_info",
    "parameter_bogus", "parameter_focus", "parameter_annotation_name", "parameter_invisible",
    "parameter_type_enable", "parameter_automation_value", "parameter_modulation_value",
    "parameter_automation_state", "parameter_dirty", "parameter_assignment_text_midi",
    "parameter_assignment_text_key", "parameter_assignment_text_macro",
    "parameter_learning_mode", "parameter_mapping_index", "parameter_fileref_path",
    "parameter_fileref_displaypath", "parameter_fileref_displayname", "parameter_noblobcache",
    "_parameter_type", "_parameter_range", "_parameter_modmode", "_parameter_modrange",
    "_parameter_unitstyle", "_parameter_exponent", "_parameter_steps", "_parameter_speedlim",
    "_parameter_defer", "_parameter_units", "_parameter_info", "_parameter_invisible",
    "_parameter_initial", "_parameter_mapping_index", "_parameter_enum_icons", "parameter_path",
    "parameter_enable", "parameter_disable", "parameter_mappable", "parameter_valuemodified",
    "parameter_overrides", "enumenabled", "showonlyinLive9", "showforblob", "showforfile",
    "real_method", "pre_method", "post_method", "param_object", "param_hub", "param_automate",
    "param_modulate", "_parameter", "_parameter_hub", "_parameter_hash", "_parameter_initinfo",
    "getparameterstate", "deviceselected", "loadbang_parameter", "devicestatechanged",
    "getdevicestate", "juv_kernel", "live.remote~", "_remote_hash", "blob_changed", "relink",
    "parameters", "parameterbanks", "blob", "serializeblob", "deserializeblob", "fileref",
    "param_modify", "param_add", "param_remove", "param_valuechanged", "Native (Type)", "Int",
    "Float", "Time (ms)", "Frequency (Hz)", "Loudness (dB)", "Percent (%)", "Pan", "Semitone",
    "Midi Note", "Custom", "Enum", "Blob", "File", "None", "Unipolar", "Bipolar", "Additive",
    "Absolute", "Automated and Stored", "Stored Only", "Hidden", "focus", "bankschanged",
    "learning", "old_longname", "##parameter_minmax_setting##", "##parameter_prototype##",
    "##parameter_hasminmax##", "##parameter_minmax##", "override_minimum", "override_maximum",
    "override_size", "override_watch", "getter", "setter", "enumgetter", "enumsetter", "midi",
    "key", "gethub",
};

// Has a constexpr constructor, so like the flag above it is ready before any dynamic
// initialization runs.
std::once_flag g_once;
// Another name for the shared table, not a second copy: what make writes here is what param_syms
// returns.
ParamSymbols &g_syms = qor::param_symbols_table;

// Nothing called from here may ask for param_syms: the ready flag is still false, so the same
// thread would enter call_once again on the same flag and could hang. A field added to
// ParamSymbols needs its assignment here too, or it stays null, since the table starts zeroed.
void make() {
    // The results are dropped on purpose: interning is the effect wanted. Texts such as "Int" or
    // "Unipolar" have no field in the table and are interned only by this loop.
    for (const char *text : kTexts)
        gensym(text);
    auto s = [](const char *text) { return gensym(text); };
    ParamSymbols &k = g_syms;
    k.empty = s("");
    k.valueof = s("valueof");
    k.parameter_order = s("parameter_order");
    k.parameter_index = s("parameter_index");
    k.parameter_linknames = s("parameter_linknames");
    k.parameter_longname = s("parameter_longname");
    k.parameter_scriptname = s("parameter_scriptname");
    k.parameter_shortname = s("parameter_shortname");
    k.parameter_type = s("parameter_type");
    k.parameter_mmin = s("parameter_mmin");
    k.parameter_mmax = s("parameter_mmax");
    // cache_value reads the record's current value through this attribute name when the owner goes
    // away.
    k.parameter_qorval = s("parameter_qorval");
    k.parameter_enum = s("parameter_enum");
    k.parameter_enum_icons = s("parameter_enum_icons");
    k.parameter_range = s("parameter_range");
    k.parameter_lmin = s("parameter_lmin");
    k.parameter_lmax = s("parameter_lmax");
    k.parameter_liveval = s("parameter_liveval");
    k.parameter_modmode = s("parameter_modmode");
    k.parameter_modmin = s("parameter_modmin");
    k.parameter_modmax = s("parameter_modmax");
    k.parameter_modrange = s("parameter_modrange");
    k.parameter_initial_enable = s("parameter_initial_enable");
    k.parameter_initial = s("parameter_initial");
    k.parameter_initial_editable = s("parameter_initial_editable");
    k.parameter_unitstyle = s("parameter_unitstyle");
    k.parameter_exponent = s("parameter_exponent");
    k.parameter_steps = s("parameter_steps");
    k.parameter_speedlim = s("parameter_speedlim");
    k.parameter_defer = s("parameter_defer");
    k.parameter_units = s("parameter_units");
    k.parameter_info = s("parameter_info");
    // param_object_bogusify touches this attribute after it has stored the new state.
    k.parameter_bogus = s("parameter_bogus");
    k.parameter_focus = s("parameter_focus");
    k.parameter_annotation_name = s("parameter_annotation_name");
    k.parameter_invisible = s("parameter_invisible");
    k.parameter_type_enable = s("parameter_type_enable");
    k.parameter_automation_value = s("parameter_automation_value");
    k.parameter_modulation_value = s("parameter_modulation_value");
    k.parameter_automation_state = s("parameter_automation_state");
    k.parameter_dirty = s("parameter_dirty");
    k.parameter_assignment_text_midi = s("parameter_assignment_text_midi");
    k.parameter_assignment_text_key = s("parameter_assignment_text_key");
    k.parameter_assignment_text_macro = s("parameter_assignment_text_macro");
    k.parameter_learning_mode = s("parameter_learning_mode");
    k.parameter_mapping_index = s("parameter_mapping_index");
    k.parameter_fileref_path = s("parameter_fileref_path");
    k.parameter_fileref_displaypath = s("parameter_fileref_displaypath");
    k.parameter_fileref_displayname = s("parameter_fileref_displayname");
    k.parameter_noblobcache = s("parameter_noblobcache");
    // The m_ fields hold the names with a leading underscore: m_type is "_parameter_type", while
    // parameter_type is "parameter_type". They are different symbols, so mixing the two makes a
    // comparison fail without any error.
    k.m_type = s("_parameter_type");
    k.m_range = s("_parameter_range");
    k.m_modmode = s("_parameter_modmode");
    k.m_modrange = s("_parameter_modrange");
    k.m_unitstyle = s("_parameter_unitstyle");
    k.m_exponent = s("_parameter_exponent");
    k.m_steps = s("_parameter_steps");
    k.m_speedlim = s("_parameter_speedlim");
    k.m_defer = s("_parameter_defer");
    k.m_units = s("_parameter_units");
    k.m_info = s("_parameter_info");
    k.m_invisible = s("_parameter_invisible");
    k.m_initial = s("_parameter_initial");
    k.m_mapping_index = s("_parameter_mapping_index");
    k.m_enum_icons = s("_parameter_enum_icons");
    k.parameter_mappable = s("parameter_mappable");
    k.parameter_valuemodified = s("parameter_valuemodified");
    k.parameter_overrides = s("parameter_overrides");
    k.enumenabled = s("enumenabled");
    k.param_object = s("param_object");
    k.param_automate = s("param_automate");
    k.param_modulate = s("param_modulate");
    // The obex key under which an owner holds its record; param_object_bogusify looks it up and
    // removes the entry.
    k._parameter = s("_parameter");
    k._parameter_hub = s("_parameter_hub");
    k.loadbang_parameter = s("loadbang_parameter");
    k.devicestatechanged = s("devicestatechanged");
    k.old_longname = s("old_longname");
    // The field name leaves out the ## marks that are part of the text, so a search for the symbol
    // must include them.
    k.parameter_minmax = s("##parameter_minmax##");
    k.override_watch = s("override_watch");
    // From here on most texts are missing from kTexts, so this assignment is what interns them and
    // parameter_symbol_count does not count them.
    k.free = s("free");
    k.attr_added = s("attr_added");
    k.attr_deleted = s("attr_deleted");
    k.attr_modified = s("attr_modified");
    k.modified = s("modified");
    k.setvalueof = s("setvalueof");
    k.varname = s("varname");
    k.getname = s("getname");
    k.getlearningcolor = s("getlearningcolor");
    k.begingesture = s("begingesture");
    k.liveowner = s("liveowner");
    k.juv_device = s("juv_device");
    k.sprintf = s("sprintf");
    k.getargs = s("getargs");
    k.eval = s("eval");
    k.valuetostring = s("valuetostring");
    k.valuetoeditstring = s("valuetoeditstring");
    // The text parser asks the owner for a method of this name, and of the next one, and uses its
    // own conversion only when the owner has none.
    k.stringtovalue = s("stringtovalue");
    k.editstringtovalue = s("editstringtovalue");
    k.nobox = s("nobox");
    k.box = s("box");
    k.scheduler_key = s("#S");
    // Key for finding an owner's patcher in its obex; param_object_bogusify needs the result to
    // choose between the states 2 and 3.
    k.patcher_key = s("#P");
    k.box_key = s("#B");
    k.disabled = s("disabled");
    k.fileref_changed = s("fileref_changed");
    k.param_hub = s("param_hub");
    k.jpatcher = s("jpatcher");
    k.getplugdevice = s("getplugdevice");
}

} // namespace

// May be called from several threads and more than once. Callers that arrive while make is running
// wait in call_once until it has finished, so none returns with a half-filled table.
void parameter_symbol_init(void) {
    std::call_once(g_once, make);
    // The release pairs with the acquire load in param_syms: a thread that reads true also sees
    // every pointer make wrote. Moving this store ahead of call_once would let readers pick up
    // null symbols. Repeating it on later calls changes nothing.
    qor::param_symbols_made.store(true, std::memory_order_release);
}

// Counts the entries of kTexts, not the fields of ParamSymbols. It needs no prior init, as it
// reads only the constant list, but it builds a set on each call and so does not belong on a value
// path.
long parameter_symbol_count(void) {
    // Holding std::string makes the set compare contents; a set of const char * would compare
    // addresses. A text listed twice counts once.
    std::set<std::string> distinct(std::begin(kTexts), std::end(kTexts));
    return static_cast<long>(distinct.size());
}
