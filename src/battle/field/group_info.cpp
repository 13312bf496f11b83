/*
 * Turns one troop entry into numbers: "7,3,1.5,2" gives monster 7, a count of 3, a delay of 1.5
 * and a repeat time of 2.
 */
#include "battle/field/group_info.h"

#include <string>
#include <vector>

#include "base/text.h"
#include "battle/field/table_text.h"

namespace Battle {

GroupInfo GroupInfo::Parse(std::string_view troop, std::string_view field) {
  const std::vector<std::int32_t> ints = ParseTableInts(troop, 2, field);
  const std::vector<std::string> parts = Korvel::Split(troop, ',');
  // Checked before parts[2] and parts[3] are read, which would otherwise run past the end.
  if (parts.size() < 4) {
    throw BattleDataError(Korvel::Format("{0} entry \"{1}\": 4 parts expected", field, troop));
  }
  return {ints[0], ints[1], ParseTableFloat(parts[2], field, troop),
          ParseTableFloat(parts[3], field, troop)};
}

}  // namespace Battle
