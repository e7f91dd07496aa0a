/*
** tests/support/hook_scope.h
** Empties a hook table for one scope, as if the folders that fill it were
** absent, and puts back what they had installed when the scope ends.
*/
#pragma once

namespace qor::test {

template <typename Table> class HooksEmptied {
public:
    explicit HooksEmptied(Table &table) : table_(table), saved_(table) { table_ = Table{}; }
    ~HooksEmptied() { table_ = saved_; }
    HooksEmptied(const HooksEmptied &) = delete;
    HooksEmptied &operator=(const HooksEmptied &) = delete;

private:
    Table &table_;
    Table saved_;
};

} // namespace qor::test
