/*
** core/symbols/symbol_binding.h
** A symbol's bound object changed for one scope: loading and evaluating
** documents bind "#P", "#B" and their kin to what they work for, and give
** back the previous binding however the scope ends.
*/
#pragma once

#include "qor/types.h"

namespace qor {

class SymbolBinding {
public:
    SymbolBinding(symbol *s, object *thing) : s_(s), previous_(s->thing) { s->thing = thing; }
    ~SymbolBinding() { s_->thing = previous_; }
    SymbolBinding(const SymbolBinding &) = delete;
    SymbolBinding &operator=(const SymbolBinding &) = delete;

private:
    symbol *s_;
    object *previous_;
};

} // namespace qor
