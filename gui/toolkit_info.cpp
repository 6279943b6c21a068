#include "gui/toolkit_info.h"

#include <QtGlobal>
#include <string>

#include "core/services/errlog.h"

namespace vm::toolkit_info {

void describe_for_log() { errlog::set_toolkit(std::string("Qt ") + qVersion()); }

}  // namespace vm::toolkit_info
