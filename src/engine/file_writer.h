// Whole-file writes that never leave a half-written file behind: the bytes go to a temporary
// file beside the target, are flushed to disk, and only a write, flush and close that all
// succeeded are renamed over the target. Any thread, one writer per target.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace Engine {

// Replaces `file` with `bytes` through "<file>.tmp". On failure (a full disk, no right to
// write, a rename refused) throws std::system_error whose message names the file and the
// cause; `file` then keeps its previous contents and the temporary is removed.
void WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);
void WriteFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

}  // namespace Engine
