// korvel serve: hands the command with all of its arguments (--help too) to korvel-serve, the
// program beside this one that runs it (serve/serve.cpp; see serve_command.h for why).
#include "command.h"
#include "serve_command.h"
#include "sibling_program.h"

namespace korvel_cli {
namespace {

CommandRegistration registration{"serve", kServeDescription, ForwardTo(kServeProgram, "serve")};

}  // namespace
}  // namespace korvel_cli
