// Line renderers: their points, widths and colours, world or local space, and lines authored
// in a catalog.
#include <gmock/gmock.h>

#include <stdexcept>

#include "engine/line_renderer.h"
#include "engine_fixture.h"
#include "lua/bind/engine_bind.h"
#include "test_content_root.h"

namespace Engine::Testing {
namespace {

using ::testing::ElementsAre;

// Checks a line renderer both when it is built in code and when it is loaded from a catalog.
// Code-built lines start empty and get points through the count, by index or as a whole list, and
// the tests read them back raw or converted to world space. The catalog test writes a template,
// instantiates it and reads the same members back, so authored and scripted lines share one set of
// fields.
class LineRendererTest : public EngineTest {};

TEST_F(LineRendererTest, PointsAreKeptByIndexAndTheCountResizes) {
  const auto line = SceneObject::Create("Beam")->AddComponent<LineRenderer>();
  EXPECT_EQ(line->positionCount(), 0);
  line->SetpositionCount(2);
  line->SetPosition(0, {0, 2.5f, 0});
  line->SetPosition(1, {10, 0, 5});
  EXPECT_EQ(line->GetPosition(1), Vector3(10, 0, 5));
  // Growing keeps the two points already set and fills the new slot with zero, while shrinking
  // later cuts from the end.
  line->SetpositionCount(3);
  EXPECT_THAT(line->GetPositions(),
              ElementsAre(Vector3(0, 2.5f, 0), Vector3(10, 0, 5), Vector3::zero()));
  line->SetpositionCount(1);
  EXPECT_EQ(line->positionCount(), 1);

  // One point is left here, so index 1 is the first one out of range.
  EXPECT_THROW(line->GetPosition(1), std::out_of_range);
  EXPECT_THROW(line->SetPosition(-1, {}), std::out_of_range);
  EXPECT_THROW(line->SetpositionCount(-1), std::invalid_argument);
  EXPECT_EQ(line->GetPosition(0), Vector3(0, 2.5f, 0)) << "a refused change leaves the line";
}

TEST_F(LineRendererTest, LocalPointsFollowTheirObject) {
  const auto line = SceneObject::Create("Beam")->AddComponent<LineRenderer>();
  line->transform().SetPosition({100, 0, 0});
  line->SetPositions({{1, 0, 0}});
  // World space is the default, so the object's x of 100 is ignored. Once the flag is off, the
  // same stored point reads as 100 + 1 = 101.
  EXPECT_EQ(line->GetWorldPosition(0), Vector3(1, 0, 0));
  line->useWorldSpace = false;
  EXPECT_EQ(line->GetWorldPosition(0), Vector3(101, 0, 0));
}

TEST_F(LineRendererTest, AnAuthoredLineKeepsItsFields) {
  Korvel::LuaBind::RegisterEngineComponents();
  TestContentRoot content;
  content.Write("catalog.json", R"({ "templates": { "Laser": { "components": [
      { "type": "Engine.LineRenderer", "enabled": false, "fields": {
        "positions": [[0, 0, 0], [0, 0, 10]], "startWidth": 0.5, "endWidth": 2,
        "startColor": [1, 0, 0], "endColor": [0, 0, 1, 0.5], "useWorldSpace": false } } ] } } })");
  const auto line = content.Instantiate("Laser")->GetComponent<LineRenderer>();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->positionCount(), 2);
  EXPECT_EQ(line->GetPosition(1), Vector3(0, 0, 10));
  EXPECT_EQ(line->startWidth, 0.5f);
  EXPECT_EQ(line->endWidth, 2);
  // Three authored numbers are enough for a colour; the fourth, given for endColor, is its alpha.
  EXPECT_EQ(line->startColor, Color::red());
  EXPECT_EQ(line->endColor, Color(0, 0, 1, 0.5f));
  EXPECT_FALSE(line->useWorldSpace);
  EXPECT_FALSE(line->enabled());
}

}  // namespace
}  // namespace Engine::Testing
