// The form a test builds or reads, made afresh by new_form() (in the
// fixture's SetUp), with a script reader that fills it.
#pragma once

#include <memory>

#include "model/form.h"
#include "script/script_reader.h"

namespace test_form {

struct Built {
    Form form;
    ScriptReader reader{form};
};
inline std::unique_ptr<Built> built;

}  // namespace test_form

// Replaces the form (and its reader) with an empty one.
inline void new_form() { test_form::built = std::make_unique<test_form::Built>(); }
inline Form& form() {
    if (!test_form::built) new_form();
    return test_form::built->form;
}
inline ScriptReader& reader() {
    if (!test_form::built) new_form();
    return test_form::built->reader;
}
