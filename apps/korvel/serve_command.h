// korvel serve runs in a program of its own, korvel-serve, installed beside korvel: only it
// links the HTTP server library, whose loading (with OpenSSL's start-up) every other command
// would otherwise pay at each start. `korvel serve ARGS` executes `korvel-serve serve ARGS`.
#pragma once

namespace korvel_cli {

inline constexpr const char* kServeProgram = "korvel-serve";
inline constexpr const char* kServeDescription =
    "Serve a content root as an update server, with the version service and the analytics "
    "endpoint, over HTTP";

}  // namespace korvel_cli
