/*
 * Stores the words in a byte trie whose nodes refer to each other by index, and answers queries by
 * running the text through it. Adding a word only extends the trie and marks the links stale; the
 * next scan rebuilds them before it reads a byte. The three queries share that scan and differ in
 * the callback they give it, which sees the longest word ending at a position and decides whether
 * to go on.
 */
#include "lua/modules/word_filter.h"

#include <algorithm>

#include "lua/modules/utf8_text.h"

namespace Korvel {

namespace {

// Bytes from 0x80 up pass unchanged and one byte stays one byte, so multi-byte characters survive
// and match offsets apply to the original text.
std::uint8_t Fold(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  return byte >= 'A' && byte <= 'Z' ? static_cast<std::uint8_t>(byte + ('a' - 'A')) : byte;
}

}  // namespace

// Binary search over the sorted edges; -1 when none carries the byte.
std::int32_t WordFilter::Child(std::int32_t node, std::uint8_t byte) const {
  const auto& children = nodes_[node].children;
  auto found = std::lower_bound(children.begin(), children.end(), byte,
                                [](const auto& edge, std::uint8_t b) { return edge.first < b; });
  return found != children.end() && found->first == byte ? found->second : -1;
}

bool WordFilter::Add(std::string_view word) {
  if (word.empty()) return false;
  if (nodes_.empty()) nodes_.emplace_back();
  std::int32_t node = 0;
  for (char c : word) {
    const std::uint8_t byte = Fold(c);
    std::int32_t next = Child(node, byte);
    if (next < 0) {
      next = static_cast<std::int32_t>(nodes_.size());
      Node created;
      created.depth = nodes_[node].depth + 1;
      nodes_.push_back(std::move(created));
      // Taken only after the push_back, which may move the nodes and would leave an earlier
      // reference dangling.
      auto& children = nodes_[node].children;
      auto at = std::lower_bound(children.begin(), children.end(), byte,
                                 [](const auto& edge, std::uint8_t b) { return edge.first < b; });
      children.insert(at, {byte, next});
    }
    node = next;
  }
  // A repeat ends on a node that already has a word; "Foo" after "foo" does too, as both are
  // folded.
  if (nodes_[node].word != 0) return false;
  nodes_[node].word = static_cast<std::uint32_t>(word.size());
  maxLength_ = std::max(maxLength_, nodes_[node].word);
  ++count_;
  built_ = false;
  return true;
}

void WordFilter::Clear() noexcept {
  nodes_ = {};
  // An empty trie needs no links: Scan returns on a zero count before it would touch the root.
  built_ = true;
  count_ = 0;
  maxLength_ = 0;
}

// Breadth-first: a node's failure link is the longest proper suffix of its string that is
// also in the trie, found from its parent's link.
void WordFilter::Build() const {
  std::vector<std::int32_t> queue;
  queue.reserve(nodes_.size());
  nodes_[0].fail = 0;
  nodes_[0].longest = 0;
  for (const auto& [byte, child] : nodes_[0].children) {
    nodes_[child].fail = 0;
    queue.push_back(child);
  }
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const std::int32_t node = queue[head];
    Node& current = nodes_[node];
    // The failure link leads to a shallower node, finished earlier in the queue. With the words
    // "he" and "shed", node "she" ends no word itself but links to "he", so its longest is 2.
    current.longest = current.word != 0 ? current.word : nodes_[current.fail].longest;
    for (const auto& [byte, child] : current.children) {
      // Climbs the parent's links until a node has an edge for this byte, or the root is reached.
      // For "she" the parent "sh" links to "h", whose edge "e" gives "he".
      std::int32_t link = current.fail;
      while (link != 0 && Child(link, byte) < 0) link = nodes_[link].fail;
      const std::int32_t target = Child(link, byte);
      nodes_[child].fail = target >= 0 && target != child ? target : 0;
      queue.push_back(child);
    }
  }
  for (int byte = 0; byte < 256; ++byte) {
    const std::int32_t child = Child(0, static_cast<std::uint8_t>(byte));
    rootNext_[byte] = child < 0 ? 0 : child;
  }
  built_ = true;
}

// Follows failure links until some node accepts the byte. At the root the table answers, giving 0
// for a byte that starts no word, so the text is never reread.
std::int32_t WordFilter::Step(std::int32_t node, std::uint8_t byte) const {
  while (node != 0) {
    const std::int32_t next = Child(node, byte);
    if (next >= 0) return next;
    node = nodes_[node].fail;
  }
  return rootNext_[byte];
}

// The end passed to the callback is exclusive, and a callback returning false stops the scan.
template <typename Found>
void WordFilter::Scan(std::string_view text, Found&& found) const {
  if (count_ == 0) return;
  if (!built_) Build();
  std::int32_t node = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    node = Step(node, Fold(text[i]));
    const std::uint32_t length = nodes_[node].longest;
    if (length != 0 && !found(i + 1, length)) return;
  }
}

bool WordFilter::Test(std::string_view text) const {
  bool any = false;
  Scan(text, [&](std::size_t, std::uint32_t) {
    any = true;
    return false;
  });
  return any;
}

std::optional<WordFilter::Match> WordFilter::FindFirst(std::string_view text) const {
  std::optional<Match> best;
  // With a longest word of 5 bytes and a best match at 2, a match ending at 8 begins at 3 or
  // later, so the scan goes on only from ends up to 6.
  Scan(text, [&](std::size_t end, std::uint32_t length) {
    const std::size_t begin = end - length;
    // A later end with the same begin is a longer match.
    if (!best || begin <= best->begin) best = Match{begin, end};
    // No word ending past this point can begin before the best match.
    return end + 1 <= best->begin + maxLength_;
  });
  return best;
}

std::string WordFilter::Mask(std::string_view text, std::string_view replacement, std::size_t* ranges) const {
  std::vector<Match> covered;
  Scan(text, [&](std::size_t end, std::uint32_t length) {
    std::size_t begin = end - length;
    // Ends only grow, so the ranges stay sorted and a new match can merge only with those at the
    // back. [0, 3) followed by [2, 5) becomes [0, 5); a long match may absorb several.
    while (!covered.empty() && begin <= covered.back().end) {
      begin = std::min(begin, covered.back().begin);
      covered.pop_back();
    }
    covered.push_back({begin, end});
    return true;
  });
  if (ranges) *ranges = covered.size();
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (const Match& match : covered) {
    out.append(text.substr(at, match.begin - at));
    // Cutting the view at the match's end keeps a character from stepping past it, so the loop
    // stops exactly there.
    for (std::size_t i = match.begin; i < match.end; i += Utf8::CharacterLength(text.substr(0, match.end), i)) {
      out.append(replacement);
    }
    at = match.end;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace Korvel
