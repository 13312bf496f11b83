// korvel run runs in a program of its own, korvel-run, installed beside korvel: it is the one
// that links the HTTP server and the game server it embeds, whose loading every other command
// would otherwise pay at each start. `korvel run ARGS` executes `korvel-run run ARGS`.
#pragma once

namespace korvel_cli {

inline constexpr const char* kRunProgram = "korvel-run";
inline constexpr const char* kRunDescription =
    "Play the game headlessly from its launch scene: launch, update, login, a battle verified "
    "by the game server, quit";

}  // namespace korvel_cli
