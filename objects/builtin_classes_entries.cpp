/*
** objects/builtin_classes_entries.cpp
** Start-up and shut-down entries of the built-in object classes: empty
** until the code they stand for is built.
*/
#include "runtime/startup/startup_services.h"

extern "C" {

// Every body here is empty, so calling one registers no class and changes nothing, whatever the
// order of the calls. The names have C linkage and carry no parameter types, so a program can hold
// just one definition of each. When a class gets a real entry elsewhere, as chooser_initclass has
// in chooser.cpp, its line here must go, or the link fails on the duplicate.
void obj2_init(void) {}
void key_initclass(void) {}
void keyup_initclass(void) {}
void menubar_initclass(void) {}
void loadbang_initclass(void) {}
void send_initclass(void) {}
void receive_initclass(void) {}
void value_initclass(void) {}
void print_initclass(void) {}
void abs_initclass(void) {}
void accum_initclass(void) {}
void active_initclass(void) {}
void bag_initclass(void) {}
void bangbang_initclass(void) {}
void change_initclass(void) {}
void closebang_initclass(void) {}
void error_initclass(void) {}
void expr_initclass(void) {}
void follow_initclass(void) {}
void freebang_initclass(void) {}
void savebang_initclass(void) {}
void gate_initclass(void) {}
void grab_initclass(void) {}
void if_initclass(void) {}
void int_initclass(void) {}
void pack_initclass(void) {}
void pcontrol_initclass(void) {}
void unpack_initclass(void) {}
void trigger_initclass(void) {}
void thispatcher_initclass(void) {}
void route_initclass(void) {}
void switch_initclass(void) {}
void stripnote_initclass(void) {}
void random_initclass(void) {}
void seq_initclass(void) {}
void select_initclass(void) {}

} // extern "C"
