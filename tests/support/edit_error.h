// The refusal text of an editing operation: editing tests compare the
// program's own messages, so they need the text of the EditError a call
// throws, and "" when it goes through.
#pragma once

#include <string>
#include <utility>

#include "core/model/edit.h"

namespace vm::test {

// error_of([&] { offset(doc, id, -5, pt); }) == "Odległość musi być dodatnia."
// error_of([&] { offset(doc, id, 5, pt); })  == ""  (the call succeeded)
template <class F>
std::string error_of(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const EditError& e) {
        return e.what();
    }
    return "";
}

}  // namespace vm::test
