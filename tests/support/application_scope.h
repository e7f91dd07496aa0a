#pragma once
// The application object bound to "qor" for one test, and the binding the
// test found given back at its end. The object is made once for the
// process; tests that run later do not meet it by chance (its key
// commands, its front window) when they did not ask for it.

#include "runtime/startup/startup_internal.h"

#include "qor/symbol.h"

namespace qor::test {

class ApplicationScope {
public:
    ApplicationScope() : saved_(gensym("qor")->thing) {
        if (!saved_)
            gensym("qor")->thing = made() ? made() : (made() = qor::application_object_init());
        app_ = gensym("qor")->thing;
    }
    ~ApplicationScope() { gensym("qor")->thing = saved_; }
    ApplicationScope(const ApplicationScope &) = delete;
    ApplicationScope &operator=(const ApplicationScope &) = delete;

    object *app() const { return app_; }

private:
    static object *&made() {
        static object *app = nullptr;
        return app;
    }
    object *saved_;
    object *app_ = nullptr;
};

} // namespace qor::test
