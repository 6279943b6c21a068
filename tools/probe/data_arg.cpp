/*
 * Sets the environment variable named by recent::DATA_ENV to the given folder, replacing any value
 * already there.
 */
#include "tools/probe/data_arg.h"

#include <cstdlib>

#include "core/services/recent.h"

namespace vm::probe {

void use_data_folder(const std::string& dir) {
    const std::string name(recent::DATA_ENV);
#ifdef _WIN32
    ::_putenv_s(name.c_str(), dir.c_str());
#else
    ::setenv(name.c_str(), dir.c_str(), 1);
#endif
}

}  // namespace vm::probe
