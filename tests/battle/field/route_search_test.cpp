/*
 * Checks the hex route search on small grids, from the neighbour slots it walks through ties and
 * corner cases to a comparison with a second implementation. A search writes its costs, fathers
 * and marks onto the cells themselves, so the tests also watch what one search leaves behind for
 * the next. A search that runs out of cells is recognised by a console line, which is why the
 * console is cleared before lines are counted.
 */
#include "battle/field/route_search.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "battle/field/hex_test_grid.h"
#include "engine/console.h"
#include "support/route_search_literal.h"

namespace {

using BattleTest::GridCell;
using BattleTest::HexTestGrid;
using Battle::RoutePassRule;

// Counts the lines since the last ClearEntries, so a caller that wants the count of one search
// must clear first.
std::size_t UnreachableLines() {
  std::size_t count = 0;
  for (const auto& entry : Engine::Console::Entries()) {
    if (entry.text == Battle::kRouteUnreachableText) ++count;
  }
  return count;
}

// Turns cell pointers into positions in route order, so that routes over two separate grids can be
// compared by value.
std::vector<std::pair<int, int>> Coordinates(const std::vector<GridCell*>& route) {
  std::vector<std::pair<int, int>> out;
  for (const GridCell* cell : route) out.emplace_back(cell->PosX, cell->PosY);
  return out;
}

// One search object serves all the searches of a test, so anything it wrongly kept from an earlier
// run would show in a later one.
struct RouteSearchTest : ::testing::Test {
  void SetUp() override { Engine::Console::ClearEntries(); }
  Battle::RouteSearch<GridCell> search;
  std::vector<GridCell*> route;
};

TEST_F(RouteSearchTest, GridGeometryAndNeighbourSlots) {
  HexTestGrid grid(3, 2);
  // Even rows hold one cell more than odd rows: 3 + 4 = 7. They start half a cell further left, at
  // -8.66 for a spacing of 17.32, and rows lie 15 apart along z.
  ASSERT_EQ(grid.cells.size(), 7u);
  const float expectedX[] = {0.0f, 17.32f, 34.64f, -8.66f, 8.66f, 25.98f, 43.3f};
  for (std::size_t i = 0; i < grid.cells.size(); ++i) {
    EXPECT_NEAR(grid.cells[i]->x, expectedX[i], 1e-4f);
    EXPECT_FLOAT_EQ(grid.cells[i]->z, i < 3 ? 0.0f : -15.0f);
  }
  const GridCell* first = grid.At(1, 1);
  // Slots are filled without gaps: this corner has no previous row and no left neighbour, so its
  // right neighbour takes slot 0 and the unused slots at the end are null.
  EXPECT_EQ(first->Neighbors[0], grid.At(2, 1));
  EXPECT_EQ(first->Neighbors[1], grid.At(1, 2));
  EXPECT_EQ(first->Neighbors[2], grid.At(2, 2));
  EXPECT_EQ(first->Neighbors[3], nullptr);
  // An inner odd-row cell: previous row, then left and right, (no next row on this map).
  const GridCell* inner = grid.At(2, 2);
  EXPECT_EQ(inner->Neighbors[0], grid.At(1, 1));
  EXPECT_EQ(inner->Neighbors[1], grid.At(2, 1));
  EXPECT_EQ(inner->Neighbors[2], grid.At(1, 2));
  EXPECT_EQ(inner->Neighbors[3], grid.At(3, 2));
}

TEST_F(RouteSearchTest, TiesGoToTheFirstDiscoveredCell) {
  HexTestGrid grid(3, 3);
  // Cells (1,2) and (2,2) both lie halfway and cost the same. (1,2) sits in the lower neighbour
  // slot of the start, so it is discovered first and wins.
  ASSERT_TRUE(search.Run(grid.At(1, 1), grid.At(1, 3), RoutePassRule::SkipImpassable, &route));
  EXPECT_EQ(Coordinates(route), (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 3}}));
  EXPECT_EQ(UnreachableLines(), 0u);
  EXPECT_TRUE(search.openList.empty());
  EXPECT_TRUE(search.closeList.empty());
}

TEST_F(RouteSearchTest, CornerCases) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> blocked;
    std::pair<int, int> from, to;
    RoutePassRule rule;
    bool found;
    std::size_t routeLength;
    std::size_t unreachableLines;
  };
  // Route lengths count both ends, so neighbours give 2. The rows hold 3, 4 and 3 cells, so
  // blocking (1,2) to (4,2) closes the whole middle row. A blocked target is still reached,
  // because only the cells on the way have to be passable.
  const Case cases[] = {
      {"adjacent target", {}, {2, 1}, {3, 1}, RoutePassRule::SkipImpassable, true, 2, 0},
      // A neighbour sees the start as the target: the route is the start alone.
      {"cell to itself", {}, {2, 2}, {2, 2}, RoutePassRule::SkipImpassable, true, 1, 0},
      {"isolated cell to itself", {{2, 1}, {1, 2}, {2, 2}}, {1, 1}, {1, 1},
       RoutePassRule::SkipImpassable, false, 0, 1},
      {"impassable target", {{3, 3}}, {1, 1}, {3, 3}, RoutePassRule::SkipImpassable, true, 4, 0},
      // The target is seen in the pass that empties the open list: logged, and still found.
      {"found in the last pass", {{2, 1}, {1, 2}, {2, 2}}, {1, 1}, {2, 2},
       RoutePassRule::SkipImpassable, true, 2, 1},
      {"walled off", {{1, 2}, {2, 2}, {3, 2}, {4, 2}}, {1, 1}, {2, 3},
       RoutePassRule::SkipImpassable, false, 0, 1},
      {"distance ignores blocking", {{1, 2}, {2, 2}, {3, 2}, {4, 2}}, {1, 1}, {2, 3},
       RoutePassRule::IgnorePassFlag, true, 3, 0},
  };
  for (const Case& c : cases) {
    Engine::Console::ClearEntries();
    // A new grid for each case, since both the blocked flags and the marks of a search stay on the
    // cells.
    HexTestGrid grid(3, 3);
    for (auto [x, y] : c.blocked) grid.At(x, y)->PassFlag = false;
    // Emptied by hand so that a failed search shows length 0 and not the route of the case before.
    route.clear();
    const bool found = search.Run(grid.At(c.from.first, c.from.second),
                                  grid.At(c.to.first, c.to.second), c.rule, &route);
    EXPECT_EQ(found, c.found) << c.what;
    EXPECT_EQ(route.size(), c.routeLength) << c.what;
    if (!route.empty()) {
      EXPECT_EQ(route.front(), grid.At(c.from.first, c.from.second)) << c.what;
      EXPECT_EQ(route.back(), grid.At(c.to.first, c.to.second)) << c.what;
    }
    EXPECT_EQ(UnreachableLines(), c.unreachableLines) << c.what;
  }
}

// Marks left on the cells by one search object must not mislead another one: the cells'
// marks are shared state, like the lists they stand for.
TEST_F(RouteSearchTest, SeparateSearchObjectsDoNotSeeEachOthersMarks) {
  HexTestGrid grid(4, 4);
  ASSERT_TRUE(search.Run(grid.At(1, 1), grid.At(4, 1), RoutePassRule::SkipImpassable, &route));
  Battle::RouteSearch<GridCell> other;
  std::vector<GridCell*> otherRoute;
  ASSERT_TRUE(other.Run(grid.At(4, 4), grid.At(1, 1), RoutePassRule::SkipImpassable, &otherRoute));
  // Three diagonal steps cover the three rows and 25.98 of the 43.3 in x, and one step of 17.32
  // covers the rest: 4 steps, 5 cells.
  EXPECT_EQ(otherRoute.size(), 5u);
  EXPECT_EQ(otherRoute.front(), grid.At(4, 4));
  EXPECT_EQ(UnreachableLines(), 0u);
}

// Runs the same sequence of searches on two identical grids, one with each implementation,
// and compares every observable result after each search.
TEST_F(RouteSearchTest, MarksGiveExactlyWhatListScanningGives) {
  // The fixed seed makes a failing round come back on the next run. The loops below make 60 * 12 =
  // 720 searches.
  std::mt19937 random(20261222);
  Battle::RouteSearchLiteral<GridCell> literal;
  for (int round = 0; round < 60; ++round) {
    const int width = 1 + static_cast<int>(random() % 9);
    const int height = 1 + static_cast<int>(random() % 9);
    HexTestGrid fast(width, height);
    HexTestGrid plain(width, height);
    const std::size_t count = fast.cells.size();
    const double blockShare = (random() % 60) / 100.0;
    for (std::size_t i = 0; i < count; ++i) {
      const bool blocked = (random() % 1000) < blockShare * 1000;
      fast.cells[i]->PassFlag = plain.cells[i]->PassFlag = !blocked;
    }
    // Father pointers lead into different grids, so they are compared by index; a null father
    // gives -1 on both sides.
    auto indexOf = [&](const GridCell* cell, const HexTestGrid& grid) -> long {
      for (std::size_t i = 0; i < grid.cells.size(); ++i) {
        if (grid.cells[i].get() == cell) return static_cast<long>(i);
      }
      return -1;
    };
    for (int query = 0; query < 12; ++query) {
      const std::size_t from = random() % count;
      // About one query in five asks for a route from a cell to itself, a case that random pairs
      // would seldom hit on larger grids.
      const std::size_t to = (random() % 5 == 0) ? from : random() % count;
      const RoutePassRule rule =
          random() % 3 == 0 ? RoutePassRule::IgnorePassFlag : RoutePassRule::SkipImpassable;
      std::vector<GridCell*> fastRoute, plainRoute;
      Engine::Console::ClearEntries();
      const bool fastFound = search.Run(fast.cells[from].get(), fast.cells[to].get(), rule, &fastRoute);
      // Counted before the console is cleared again, or the lines of the two implementations would
      // be mixed.
      const std::size_t fastLines = UnreachableLines();
      Engine::Console::ClearEntries();
      const bool plainFound =
          literal.Run(plain.cells[from].get(), plain.cells[to].get(), rule, &plainRoute);
      ASSERT_EQ(fastFound, plainFound);
      ASSERT_EQ(fastLines, UnreachableLines());
      ASSERT_EQ(Coordinates(fastRoute), Coordinates(plainRoute));
      // Every cell is compared, not just those on the route. The grids live through all 12
      // queries, so values left over from earlier searches must agree as well.
      for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(fast.cells[i]->GValue, plain.cells[i]->GValue);
        ASSERT_EQ(fast.cells[i]->HValue, plain.cells[i]->HValue);
        ASSERT_EQ(indexOf(fast.cells[i]->Father, fast), indexOf(plain.cells[i]->Father, plain));
      }
    }
  }
}

}  // namespace
