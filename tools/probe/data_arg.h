// The data folder of the service commands (log, recent, autosave): the
// given folder becomes OSTRV_DATA for the rest of the process, so every
// service finds its files there as the program would in its own folder.
#pragma once

#include <string>

namespace vm::probe {

void use_data_folder(const std::string& dir);

}  // namespace vm::probe
