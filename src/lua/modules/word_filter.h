// A word filter: finds any of a list of words in a text in one pass over it (an Aho-Corasick
// automaton over bytes), ignoring ASCII case. Words and texts are UTF-8: with well-formed
// words and text, matches begin and end on character boundaries, and masking replaces each
// character of a match. The automaton is rebuilt on the first query after words change.
// Not thread-safe (queries update the lazily built automaton).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel {

class WordFilter {
 public:
  struct Match {
    std::size_t begin;  // byte offsets, [begin, end)
    std::size_t end;
  };

  // Adds one word; empty words and repeats are ignored. Returns whether it was new.
  bool Add(std::string_view word);
  WordFilter() noexcept = default;
  void Clear() noexcept;
  std::size_t Count() const { return count_; }

  bool Test(std::string_view text) const;
  // The match that starts first, and of those the longest.
  std::optional<Match> FindFirst(std::string_view text) const;
  // The text with every character of every match replaced by `replacement`; overlapping and
  // touching matches form one masked range. `ranges` receives the number of masked ranges.
  std::string Mask(std::string_view text, std::string_view replacement, std::size_t* ranges = nullptr) const;

 private:
  struct Node {
    std::vector<std::pair<std::uint8_t, std::int32_t>> children;  // sorted by byte
    std::int32_t fail = 0;
    std::uint32_t depth = 0;
    std::uint32_t word = 0;     // length of the word ending here, 0 if none
    std::uint32_t longest = 0;  // longest word that is a suffix of this node's string
  };

  std::int32_t Child(std::int32_t node, std::uint8_t byte) const;
  std::int32_t Step(std::int32_t node, std::uint8_t byte) const;
  void Build() const;
  // Calls found(end, length) for each text position where a word ends, with the longest.
  template <typename Found>
  void Scan(std::string_view text, Found&& found) const;

  mutable std::vector<Node> nodes_;  // empty until the first word; then nodes_[0] is the root
  mutable bool built_ = true;
  mutable std::int32_t rootNext_[256] = {};  // the root's transitions, dense
  std::size_t count_ = 0;
  std::uint32_t maxLength_ = 0;
};

}  // namespace Korvel
