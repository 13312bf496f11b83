// Whole-file reads and writes for the commands, failing with a CommandError that names the
// file.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "command.h"
#include "engine/file_writer.h"

namespace korvel_cli {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CommandError("cannot read " + path);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw CommandError("cannot read " + path);
  return bytes;
}

// Writes through a temporary file and a rename, so a failed write leaves no half file.
inline void WriteFile(const std::string& path, std::string_view bytes) {
  try {
    Engine::WriteFileAtomically(path, bytes);
  } catch (const std::system_error& error) {
    throw CommandError(error.what());
  }
}

}  // namespace korvel_cli
