// EnemyIndex: a snapshot of the battle's enemy list by logic position, shared by the bullets'
// hit tests and the towers' scans of one walk: the positions side by side and the box around
// them, and for a walk of many hit tests a grid of cells by x and z. Enemies move only in
// their own walk, so within the other walks the positions of the snapshot hold; a change of
// the list (a kill, a spawn) makes the next query take a new one. Outside a walk (no Scope)
// every query is the plain walk over the whole list. Never allocates. Main thread only.
#pragma once

#include <array>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/vector.h"

namespace Battle {

class EnemyAI;

class EnemyIndex {
 public:
  using List = std::vector<std::shared_ptr<EnemyAI>>;

  // Lets queries on `list` use the shared index for the scope's lifetime (built at the first
  // query). The caller promises that no enemy's logic position changes meanwhile.
  class Scope {
   public:
    explicit Scope(const List& list);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    const List* previous_;
  };

  // Calls visit(i) for the indices i of `list`, in ascending order, that the plain walk
  // `for (i = 0; i < list.size(); ++i) if (list[i] && near(list[i]->LogicPosition) && !visit(i)) break;`
  // visits, where `near` accepts only positions within `reach` of `center` in x and in z; stops
  // when visit returns false. From the index, `near` is asked of the positions it holds, so an
  // entry it refuses is never read. A visit that changes the list makes the rest of the walk
  // the plain one, from the next index on.
  template <typename Near, typename Visit>
  static void ForEachNear(const List& list, Engine::Vector3 center, float reach, Near&& near, Visit&& visit);

  // Calls found(i), ascending, for the indices of the indexed `list` whose entry lies within
  // `range` of `center` by WithinDistance(position, center, range): its quick tests run over
  // the positions side by side, eight at a time where the processor has AVX, and only an entry
  // near the limit takes the full test; nothing is tested when the enemies' box is out of
  // reach. Returns false, calling nothing, when the list is not indexed now. `found` must not
  // query the index.
  template <typename Found>
  static bool ForEachWithin(const List& list, Engine::Vector3 center, float range, Found&& found);

  // Whether queries on `list` are answered from the index now (for tests and benchmarks).
  static bool Indexing(const List& list);

 private:
  static EnemyIndex& Shared();
  static Engine::Vector3 PositionOf(const EnemyAI& enemy);
  // Whether a query of `reach` on `list` can use the index; takes a new snapshot of the list
  // when the one held no longer describes it.
  bool Prepare(const List& list, Engine::Vector3 center, float reach);
  // Whether the list can be indexed; takes the snapshot when needed.
  bool Snapshot(const List& list);
  void BuildGrid();
  // Whether the box of the snapshot's positions may lie within `reach` of `center` in x and z.
  bool MayReach(Engine::Vector3 center, float reach) const;
  // Sets, in `bits`, the bits of the snapshot's entries within `range` of `center` by
  // WithinDistance; clears the rest of the snapshot's words.
  void MarkWithin(Engine::Vector3 center, float range, std::uint64_t* bits) const;
  // Whether the list is still the one the grid of `generation` was built from.
  bool Unchanged(const List& list, std::uint64_t generation) const {
    return generation == generation_ && list_ == &list && list.data() == data_ && list.size() == size_ &&
           !list.empty() && list.back().get() == enemies_[size_ - 1];
  }
  // Marks, in the candidate bits at `depth`, the indices in the square of `reach` around
  // `center`: by testing the positions for the first queries of a snapshot, then by the cells
  // of the grid, built at the next one.
  void Gather(Engine::Vector3 center, float reach, std::size_t depth);
  // In double, as every bound the index compares: rounding can then never move a bound by as
  // much as the queries' margin, whatever the magnitude of the positions.
  std::int32_t Column(double x) const;
  std::int32_t Row(double z) const;

  // Fixed storage: the index never allocates, so neither does a logic frame that uses it. A
  // longer list, or deeper nesting, takes the plain walk.
  static constexpr std::size_t kMaxEnemies = 1024;
  static constexpr std::size_t kMaxCells = 1024;
  static constexpr std::size_t kMaxDepth = 4;
  static constexpr std::size_t kWords = kMaxEnemies / 64;

  const List* active_ = nullptr;
  std::uint64_t generation_ = 0;
  // What the grid was built from: the list's storage, length and entries.
  const List* list_ = nullptr;
  const void* data_ = nullptr;
  std::size_t size_ = 0;
  std::array<const EnemyAI*, kMaxEnemies> enemies_{};
  // Their logic positions (null entries: not-a-number), x, y and z side by side.
  std::array<float, kMaxEnemies> xs_{};
  std::array<float, kMaxEnemies> ys_{};
  std::array<float, kMaxEnemies> zs_{};
  std::uint64_t gridGeneration_ = 0;
  // The queries the snapshot has answered without the grid.
  std::uint32_t boxQueries_ = 0;
  std::array<std::uint32_t, kMaxEnemies> cellOf_{};
  // The box of the finite positions (empty when there are none), and the grid's origin.
  float boxMinX_ = 0;
  float boxMaxX_ = 0;
  float boxMinZ_ = 0;
  float boxMaxZ_ = 0;
  double minX_ = 0;
  double minZ_ = 0;
  double inverseCell_ = 0;
  std::int32_t columns_ = 0;
  std::int32_t rows_ = 0;
  // Cell c holds order_[cellStart_[c] .. cellStart_[c + 1]), row by row, list order within.
  std::array<std::uint32_t, kMaxCells + 1> cellStart_{};
  std::array<std::uint32_t, kMaxEnemies> order_{};
  // One bit per list index for each nesting depth (a visit may query again): walking the set
  // bits gives the candidates in list order without sorting them.
  std::array<std::array<std::uint64_t, kWords>, kMaxDepth> candidates_{};
  std::size_t depth_ = 0;
};

template <typename Near, typename Visit>
void EnemyIndex::ForEachNear(const List& list, Engine::Vector3 center, float reach, Near&& near, Visit&& visit) {
  EnemyIndex& index = Shared();
  std::size_t next = 0;
  if (index.Prepare(list, center, reach)) {
    const std::uint64_t generation = index.generation_;
    const std::size_t depth = index.depth_++;
    struct Leave {
      EnemyIndex& index;
      ~Leave() { --index.depth_; }
    } leave{index};
    index.Gather(center, reach, depth);
    // Nothing but a visit can change the list: the whole snapshot is checked again only after one.
    bool visited = false;
    bool unchanged = true;
    const std::size_t words = (index.size_ + 63) / 64;
    for (std::size_t w = 0; w < words && unchanged; ++w) {
      std::uint64_t bits = index.candidates_[depth][w];
      while (bits != 0) {
        const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        bits &= bits - 1;
        if ((visited && !index.Unchanged(list, generation)) || list[i].get() != index.enemies_[i]) {
          unchanged = false;
          break;
        }
        next = i + 1;
        if (!near(Engine::Vector3{index.xs_[i], index.ys_[i], index.zs_[i]})) continue;
        visited = true;
        if (!visit(i)) return;
      }
    }
    if (unchanged && (!visited || index.Unchanged(list, generation))) return;
  }
  for (std::size_t i = next; i < list.size(); ++i) {
    if (list[i] && near(PositionOf(*list[i])) && !visit(i)) return;
  }
}

template <typename Found>
bool EnemyIndex::ForEachWithin(const List& list, Engine::Vector3 center, float range, Found&& found) {
  EnemyIndex& index = Shared();
  if (!index.Snapshot(list)) return false;
  std::array<std::uint64_t, kWords> bits;
  index.MarkWithin(center, range, bits.data());
  const std::size_t words = (index.size_ + 63) / 64;
  for (std::size_t w = 0; w < words; ++w) {
    for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
      found(w * 64 + static_cast<std::size_t>(std::countr_zero(word)));
    }
  }
  return true;
}

}  // namespace Battle
