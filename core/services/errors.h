// The one base of every error meant for the user: what() is the complete
// Polish message, ready to be shown as it is.
#pragma once

#include <stdexcept>
#include <string>

namespace vm {

class UserError : public std::runtime_error {
public:
    explicit UserError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vm
