/*
 * Checks that the JSON text of a battle plan becomes a list of actions in frame order, and that
 * unusable text is refused with an exact message. The first test reads a shuffled plan, writes it
 * out, reads that text again and compares the two JSON forms. The second feeds short broken texts
 * to the reader and compares the error's words.
 */
#include "battle/sim/battle_plan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Battle::BattlePlanError;
using Battle::ReadBattlePlan;

TEST(BattlePlanTest, ActionsAreReadInFrameOrderAndWrittenBackTheSame) {
  const Battle::BattlePlan plan = ReadBattlePlan(R"({"chapter": 101, "expect": "won", "actions": [
    {"frame": 9, "do": "giveUp"},
    {"frame": 3, "do": "place", "tower": 1, "level": 2, "cell": [4, 5], "id": 8},
    {"frame": 3, "do": "target", "enemy": "12"},
    {"frame": 4, "do": "target", "cell": [2, 2]},
    {"frame": 5, "do": "remove", "cell": [4, 5]},
    {"frame": 6, "do": "card", "tower": 30}]})");
  // The indexing below needs all six actions, so a shorter list ends the test.
  ASSERT_EQ(plan.actions.size(), 6u);
  EXPECT_EQ(plan.chapter, 101);
  EXPECT_EQ(plan.expect, "won");
  EXPECT_EQ(plan.actions[0].kind, "place");
  EXPECT_EQ(plan.actions[0].level, 2);
  EXPECT_EQ(plan.actions[0].id, 8);
  EXPECT_EQ(plan.actions[0].cell, (Engine::Vector2{4, 5}));
  // Frames 9, 3, 3, 4, 5, 6 become 3, 3, 4, 5, 6, 9, which needs a stable sort. The enemy's text
  // "12" is read as a number.
  EXPECT_EQ(plan.actions[1].enemy, 12) << "same frame: the order given";
  EXPECT_EQ(plan.actions.back().kind, "giveUp");
  const Battle::BattlePlan again = Battle::ParseBattlePlan(nlohmann::json::parse(Battle::BattlePlanJson(plan).dump()));
  EXPECT_EQ(Battle::BattlePlanJson(again), Battle::BattlePlanJson(plan));
}

TEST(BattlePlanTest, WhatIsNotAPlanIsRefusedWithTheActionAndTheMember) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Messages count actions from 1, so a fault in the second entry names action 2.
  for (const Case& c : {
           Case{"[1]", "a plan is a JSON object"},
           Case{"{", "a plan must be JSON"},
           Case{R"({})", "a plan needs an \"actions\" list"},
           Case{R"({"actions": [{"do": "giveUp"}]})", "plan action 1: \"frame\" is missing"},
           Case{R"({"actions": [{"frame": -1, "do": "giveUp"}]})", "plan action 1: \"frame\" is out of range"},
           Case{R"({"actions": [{"frame": 1, "do": "giveUp"}, {"frame": 2, "do": "place", "tower": 1}]})",
                "plan action 2: \"cell\" is missing"},
           Case{R"({"actions": [{"frame": 1, "do": "place", "tower": 1, "cell": [1]}]})",
                "plan action 1: \"cell\" must be [x, y] of integers"},
           Case{R"({"actions": [{"frame": 1, "do": "target"}]})", "plan action 1: a target names either \"cell\" or \"enemy\""},
           Case{R"({"actions": [{"frame": 1, "do": "target", "enemy": "boss"}]})", "plan action 1: \"enemy\" must be a spawn serial"},
           Case{R"({"actions": [{"frame": 1.5, "do": "giveUp"}]})", "plan action 1: \"frame\" must be an integer"},
           Case{R"({"expect": "draw", "actions": []})", "\"expect\" must be won, lost, gaveUp or unfinished"},
       }) {
    try {
      ReadBattlePlan(c.text);
      // Reached when nothing was thrown.
      ADD_FAILURE() << c.text;
    } catch (const BattlePlanError& error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.text;
    }
  }
}

}  // namespace
