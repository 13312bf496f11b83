// korvel run: hands the command with all of its arguments (--help too) to korvel-run, the
// program beside this one that runs it (run/run.cpp; see run_command.h for why).
#include "command.h"
#include "run_command.h"
#include "sibling_program.h"

namespace korvel_cli {
namespace {

CommandRegistration registration{"run", kRunDescription, ForwardTo(kRunProgram, "run")};

}  // namespace
}  // namespace korvel_cli
