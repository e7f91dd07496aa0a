/*
** objects/registry/legacy_symbols.cpp
** The legacy global symbol pointers. They point straight at built-in
** records, so they are valid before the table's index exists; messaging
** start-up sets them and takes the last one as the built-in table's end.
*/
#include "qor/legacysyms.h"

#include "core/symbols/symbol_table.h"

#include <cassert>

extern "C" {

symbol *ps_int;
symbol *ps_bang;
symbol *ps_float;
symbol *ps_list;
symbol *ps_set;
symbol *ps_in1;
symbol *ps_in2;
symbol *ps_ft1;
symbol *ps_ft2;
symbol *ps_assist;
symbol *ps_anything;
symbol *ps_dblclick;
symbol *ps_click;
symbol *ps_enable;
symbol *ps_update;
symbol *ps_symbol;
symbol *ps_monitor;
symbol *ps_;

void symbols_init(void) {
    struct Binding {
        symbol **pointer;
        const char *text;
    };
    static const Binding bindings[] = {
        {&ps_int, "int"},       {&ps_bang, "bang"},         {&ps_float, "float"},
        {&ps_list, "list"},     {&ps_set, "set"},           {&ps_in1, "in1"},
        {&ps_in2, "in2"},       {&ps_ft1, "ft1"},           {&ps_ft2, "ft2"},
        {&ps_assist, "assist"}, {&ps_anything, "anything"}, {&ps_dblclick, "dblclick"},
        {&ps_click, "click"},   {&ps_enable, "enable"},     {&ps_update, "update"},
        {&ps_symbol, "symbol"}, {&ps_monitor, "monitor"},
    };
    for (const Binding &b : bindings) {
        *b.pointer = qor::builtin_symbol_find(b.text);
        assert(*b.pointer);
    }
    ps_ = &qor::builtin_symbols[qor::builtin_symbol_count - 1];
}

} // extern "C"
