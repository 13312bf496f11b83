#include "battle/units/enemy_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "battle/field/battle_unit.h"
#include "battle/units/enemy_ai.h"

namespace Battle {
namespace {

// A bullet's hit radius (5) spans one or two cells, an explosion's a few.
constexpr float kCellSize = 16.0f;
// Below this many enemies the plain walk is as cheap as building the grid.
constexpr std::size_t kFewEnemies = 24;
// A query's square tested on every position costs about what the grid saves it; building the
// grid pays once a snapshot has answered this many (a logic frame's bullets ask a dozen or two).
constexpr std::uint32_t kQueriesBeforeGrid = 64;
constexpr std::uint32_t kNoCell = std::numeric_limits<std::uint32_t>::max();
constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();

// Widens a query so that rounding in the callers' distance tests can never reach past it.
double Widened(float reach) { return static_cast<double>(reach) * 1.001 + 0.01; }

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KORVEL_INDEX_AVX 1
bool HasAvx() {
  static const bool avx = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
  }();
  return avx;
}
#endif

void Mark(std::uint64_t* bits, std::size_t i, std::uint64_t lanes) { bits[i / 64] |= lanes << (i % 64); }

// Runs `tests` over the entries from `from` to `to` in whole groups of eight where the
// processor has AVX. Returns the first entry not tested: the caller tests the rest one by one.
template <typename Tests>
std::size_t InGroups([[maybe_unused]] Tests& tests, std::size_t from, [[maybe_unused]] std::size_t to) {
#if defined(KORVEL_INDEX_AVX)
  if (HasAvx()) return tests.Eight(from, to);
#endif
  return from;
}

// WithinDistance's quick tests, in its own expressions (limit * 0.999f and limit * 1.001f with
// limit = range * range), over positions side by side: the same single-precision operations in
// the same order, one entry per lane, so every lane decides as the scalar test does. Marks in
// `within` the entries the first test puts within, in `open` those neither test settles.
struct QuickTests {
  const float* xs;
  const float* ys;
  const float* zs;
  Engine::Vector3 center;
  float inner;
  float outer;
  std::uint64_t* within;
  std::uint64_t* open;

#if defined(KORVEL_INDEX_AVX)
  __attribute__((target("avx"))) std::size_t Eight(std::size_t i, std::size_t to) const {
    const __m256 cx = _mm256_set1_ps(center.x);
    const __m256 cy = _mm256_set1_ps(center.y);
    const __m256 cz = _mm256_set1_ps(center.z);
    const __m256 innerLimit = _mm256_set1_ps(inner);
    const __m256 outerLimit = _mm256_set1_ps(outer);
    for (; i + 8 <= to; i += 8) {
      const __m256 dx = _mm256_sub_ps(_mm256_loadu_ps(xs + i), cx);
      const __m256 dy = _mm256_sub_ps(_mm256_loadu_ps(ys + i), cy);
      const __m256 dz = _mm256_sub_ps(_mm256_loadu_ps(zs + i), cz);
      const __m256 squared =
          _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), _mm256_mul_ps(dz, dz));
      const auto in = static_cast<std::uint64_t>(_mm256_movemask_ps(_mm256_cmp_ps(squared, innerLimit, _CMP_LT_OQ)));
      const auto notBeyond =
          static_cast<std::uint64_t>(_mm256_movemask_ps(_mm256_cmp_ps(squared, outerLimit, _CMP_NGT_UQ)));
      Mark(within, i, in);
      Mark(open, i, notBeyond & ~in);
    }
    return i;
  }
#endif

};

// The entries whose x and z lie within a box (bounds included; not-a-number never does),
// marked in `bits`.
struct BoxTests {
  const float* xs;
  const float* zs;
  float minX;
  float maxX;
  float minZ;
  float maxZ;
  std::uint64_t* bits;

  bool Inside(std::size_t i) const { return xs[i] >= minX && xs[i] <= maxX && zs[i] >= minZ && zs[i] <= maxZ; }

#if defined(KORVEL_INDEX_AVX)
  __attribute__((target("avx"))) std::size_t Eight(std::size_t i, std::size_t to) const {
    const __m256 x0 = _mm256_set1_ps(minX);
    const __m256 x1 = _mm256_set1_ps(maxX);
    const __m256 z0 = _mm256_set1_ps(minZ);
    const __m256 z1 = _mm256_set1_ps(maxZ);
    for (; i + 8 <= to; i += 8) {
      const __m256 x = _mm256_loadu_ps(xs + i);
      const __m256 z = _mm256_loadu_ps(zs + i);
      const __m256 inside = _mm256_and_ps(
          _mm256_and_ps(_mm256_cmp_ps(x, x0, _CMP_GE_OQ), _mm256_cmp_ps(x, x1, _CMP_LE_OQ)),
          _mm256_and_ps(_mm256_cmp_ps(z, z0, _CMP_GE_OQ), _mm256_cmp_ps(z, z1, _CMP_LE_OQ)));
      Mark(bits, i, static_cast<std::uint64_t>(_mm256_movemask_ps(inside)));
    }
    return i;
  }
#endif

};

// The box of the entries whose x and z are both finite, grown by each group.
struct BoxOf {
  const float* xs;
  const float* zs;
  float minX = std::numeric_limits<float>::infinity();
  float maxX = -std::numeric_limits<float>::infinity();
  float minZ = std::numeric_limits<float>::infinity();
  float maxZ = -std::numeric_limits<float>::infinity();

  void Take(float x, float z) {
    if (!std::isfinite(x) || !std::isfinite(z)) return;
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minZ = std::min(minZ, z);
    maxZ = std::max(maxZ, z);
  }

#if defined(KORVEL_INDEX_AVX)
  // Not finite (x - x is then not a number): replaced by the infinity that changes no bound.
  __attribute__((target("avx"))) std::size_t Eight(std::size_t i, std::size_t to) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 up = _mm256_set1_ps(std::numeric_limits<float>::infinity());
    const __m256 down = _mm256_set1_ps(-std::numeric_limits<float>::infinity());
    __m256 lowX = up;
    __m256 highX = down;
    __m256 lowZ = up;
    __m256 highZ = down;
    for (; i + 8 <= to; i += 8) {
      const __m256 x = _mm256_loadu_ps(xs + i);
      const __m256 z = _mm256_loadu_ps(zs + i);
      const __m256 finite = _mm256_and_ps(_mm256_cmp_ps(_mm256_sub_ps(x, x), zero, _CMP_EQ_OQ),
                                          _mm256_cmp_ps(_mm256_sub_ps(z, z), zero, _CMP_EQ_OQ));
      lowX = _mm256_min_ps(lowX, _mm256_blendv_ps(up, x, finite));
      highX = _mm256_max_ps(highX, _mm256_blendv_ps(down, x, finite));
      lowZ = _mm256_min_ps(lowZ, _mm256_blendv_ps(up, z, finite));
      highZ = _mm256_max_ps(highZ, _mm256_blendv_ps(down, z, finite));
    }
    alignas(32) float lanes[4][8];
    _mm256_store_ps(lanes[0], lowX);
    _mm256_store_ps(lanes[1], highX);
    _mm256_store_ps(lanes[2], lowZ);
    _mm256_store_ps(lanes[3], highZ);
    // Each lane's bounds come from the finite entries of that lane.
    for (std::size_t k = 0; k < 8; ++k) {
      minX = std::min(minX, lanes[0][k]);
      maxX = std::max(maxX, lanes[1][k]);
      minZ = std::min(minZ, lanes[2][k]);
      maxZ = std::max(maxZ, lanes[3][k]);
    }
    return i;
  }
#endif

};

// A float at or below (Below) or at or above (Above) `bound`: moved outwards by more than the
// conversion to float can round it inwards (half a unit in the last place, relative 2^-24, or
// an absolute amount far below any position for values near zero).
float Below(double bound) { return static_cast<float>(bound - std::fabs(bound) * 2.4e-7 - 1e-30); }
float Above(double bound) { return static_cast<float>(bound + std::fabs(bound) * 2.4e-7 + 1e-30); }

}  // namespace

EnemyIndex& EnemyIndex::Shared() {
  static EnemyIndex index;
  return index;
}

EnemyIndex::Scope::Scope(const List& list) : previous_(Shared().active_) {
  EnemyIndex& index = Shared();
  index.active_ = &list;
  // Built from the positions of this walk, at its first query.
  index.list_ = nullptr;
}

EnemyIndex::Scope::~Scope() {
  EnemyIndex& index = Shared();
  index.active_ = previous_;
  index.list_ = nullptr;
}

Engine::Vector3 EnemyIndex::PositionOf(const EnemyAI& enemy) { return enemy.LogicPosition; }

bool EnemyIndex::Indexing(const List& list) {
  const EnemyIndex& index = Shared();
  return index.active_ == &list && list.size() >= kFewEnemies && list.size() <= kMaxEnemies;
}

bool EnemyIndex::Snapshot(const List& list) {
  if (active_ != &list || list.size() < kFewEnemies || list.size() > kMaxEnemies) return false;
  if (Unchanged(list, generation_)) return true;
  generation_ += 1;
  boxQueries_ = 0;
  list_ = &list;
  data_ = list.data();
  size_ = list.size();
  for (std::size_t i = 0; i < size_; ++i) {
    const EnemyAI* enemy = list[i].get();
    enemies_[i] = enemy;
    const Engine::Vector3 p =
        enemy != nullptr ? enemy->LogicPosition : Engine::Vector3{kNotANumber, kNotANumber, kNotANumber};
    xs_[i] = p.x;
    ys_[i] = p.y;
    zs_[i] = p.z;
  }
  // Positions that are not finite (and null entries) are never near anything: not boxed.
  BoxOf box{xs_.data(), zs_.data()};
  for (std::size_t i = InGroups(box, 0, size_); i < size_; ++i) box.Take(xs_[i], zs_[i]);
  boxMinX_ = box.minX;
  boxMaxX_ = box.maxX;
  boxMinZ_ = box.minZ;
  boxMaxZ_ = box.maxZ;
  return true;
}

bool EnemyIndex::MayReach(Engine::Vector3 center, float reach) const {
  if (!std::isfinite(reach) || !std::isfinite(center.x) || !std::isfinite(center.z)) return true;
  const double wide = Widened(reach);
  const double x = center.x;
  const double z = center.z;
  return x + wide >= boxMinX_ && x - wide <= boxMaxX_ && z + wide >= boxMinZ_ && z - wide <= boxMaxZ_;
}

bool EnemyIndex::Prepare(const List& list, Engine::Vector3 center, float reach) {
  if (depth_ >= kMaxDepth || !std::isfinite(reach) || reach < 0 || !std::isfinite(center.x) ||
      !std::isfinite(center.z) || !Snapshot(list)) {
    return false;
  }
  return true;
}

// Clamped before the conversion, which truncates: the same as the floor of the cell for every
// value, and defined for values far off the grid.
std::int32_t EnemyIndex::Column(double x) const {
  return static_cast<std::int32_t>(std::clamp((x - minX_) * inverseCell_, 0.0, static_cast<double>(columns_ - 1)));
}

std::int32_t EnemyIndex::Row(double z) const {
  return static_cast<std::int32_t>(std::clamp((z - minZ_) * inverseCell_, 0.0, static_cast<double>(rows_ - 1)));
}

void EnemyIndex::BuildGrid() {
  gridGeneration_ = generation_;
  float minX = boxMinX_;
  float maxX = boxMaxX_;
  float minZ = boxMinZ_;
  float maxZ = boxMaxZ_;
  for (std::size_t i = 0; i < size_; ++i) {
    cellOf_[i] = std::isfinite(xs_[i]) && std::isfinite(zs_[i]) ? 0 : kNoCell;
  }
  if (minX > maxX) {
    minX = maxX = minZ = maxZ = 0;
  }
  // In double: far-flung positions must neither overflow the spans nor the cell count.
  double cell = kCellSize;
  const auto span = [&](float low, float high) {
    return std::floor((static_cast<double>(high) - static_cast<double>(low)) / cell) + 1.0;
  };
  while (span(minX, maxX) * span(minZ, maxZ) > static_cast<double>(kMaxCells)) cell *= 2.0;
  minX_ = minX;
  minZ_ = minZ;
  inverseCell_ = 1.0 / cell;
  columns_ = static_cast<std::int32_t>(span(minX, maxX));
  rows_ = static_cast<std::int32_t>(span(minZ, maxZ));
  const auto cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
  std::fill_n(cellStart_.begin(), cells + 1, 0u);
  for (std::size_t i = 0; i < size_; ++i) {
    if (cellOf_[i] == kNoCell) continue;
    const auto c = static_cast<std::uint32_t>(Row(zs_[i]) * columns_ + Column(xs_[i]));
    cellOf_[i] = c;
    cellStart_[c + 1] += 1;
  }
  for (std::size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
  // Placed in list order, so each cell lists its enemies in list order. Placing moves each
  // cell's start to its end, which is the next cell's start: shifted back by one after.
  for (std::size_t i = 0; i < size_; ++i) {
    if (cellOf_[i] == kNoCell) continue;
    order_[cellStart_[cellOf_[i]]++] = static_cast<std::uint32_t>(i);
  }
  for (std::size_t c = cells; c > 0; --c) cellStart_[c] = cellStart_[c - 1];
  cellStart_[0] = 0;
}

void EnemyIndex::Gather(Engine::Vector3 center, float reach, std::size_t depth) {
  std::array<std::uint64_t, kWords>& bits = candidates_[depth];
  std::fill_n(bits.begin(), (size_ + 63) / 64, std::uint64_t{0});
  // A square beyond the enemies' box holds none of them.
  if (!MayReach(center, reach)) return;
  const double wide = Widened(reach);
  if (gridGeneration_ != generation_) {
    if (boxQueries_ < kQueriesBeforeGrid) {
      // The widened square itself, rounded outwards, over the positions side by side.
      boxQueries_ += 1;
      const BoxTests tests{xs_.data(),
                           zs_.data(),
                           Below(center.x - wide),
                           Above(center.x + wide),
                           Below(center.z - wide),
                           Above(center.z + wide),
                           bits.data()};
      for (std::size_t i = InGroups(tests, 0, size_); i < size_; ++i) {
        if (tests.Inside(i)) Mark(bits.data(), i, 1);
      }
      return;
    }
    BuildGrid();
  }
  const std::int32_t c0 = Column(center.x - wide);
  const std::int32_t c1 = Column(center.x + wide);
  const std::int32_t r0 = Row(center.z - wide);
  const std::int32_t r1 = Row(center.z + wide);
  // A query wholly outside the enemies' box clamps onto its edge cells: still a superset.
  for (std::int32_t row = r0; row <= r1; ++row) {
    const std::uint32_t first = cellStart_[static_cast<std::size_t>(row * columns_ + c0)];
    const std::uint32_t last = cellStart_[static_cast<std::size_t>(row * columns_ + c1) + 1];
    for (std::uint32_t k = first; k < last; ++k) {
      const std::uint32_t i = order_[k];
      bits[i / 64] |= std::uint64_t{1} << (i % 64);
    }
  }
}

void EnemyIndex::MarkWithin(Engine::Vector3 center, float range, std::uint64_t* bits) const {
  const std::size_t words = (size_ + 63) / 64;
  std::fill_n(bits, words, std::uint64_t{0});
  if (!MayReach(center, range)) return;
  // The entries that neither quick test settles (near the limit, not a number, or every entry
  // for a negative or not-a-number range) take the full test.
  std::array<std::uint64_t, kWords> open{};
  std::size_t i = 0;
  if (range >= 0) {
    const QuickTests tests{xs_.data(), ys_.data(), zs_.data(), center, range * range * 0.999f, range * range * 1.001f,
                           bits,       open.data()};
    i = InGroups(tests, 0, size_);
  }
  for (; i < size_; ++i) open[i / 64] |= std::uint64_t{1} << (i % 64);
  for (std::size_t w = 0; w < words; ++w) {
    for (std::uint64_t rest = open[w]; rest != 0; rest &= rest - 1) {
      const std::size_t k = w * 64 + static_cast<std::size_t>(std::countr_zero(rest));
      if (WithinDistance({xs_[k], ys_[k], zs_[k]}, center, range)) bits[w] |= std::uint64_t{1} << (k % 64);
    }
  }
}

}  // namespace Battle
