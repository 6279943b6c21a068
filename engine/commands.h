// Every undo command of the engine, for callers that use several families.
// The command contract is in engine/command.h.
#pragma once

#include "engine/command.h"
#include "engine/commands/dimstyle_cmd.h"
#include "engine/commands/edit_cmd.h"
#include "engine/commands/entity_cmds.h"
#include "engine/commands/layer_cmds.h"
#include "engine/commands/macro_cmd.h"
#include "engine/commands/state_cmds.h"
#include "engine/commands/underlays_cmd.h"
