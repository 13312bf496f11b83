/*
 * Reads the replaceable clock on each call, formatting it with milliseconds.
 */
#include "analytics/dynamic_prop.h"

#include "analytics/local_time.h"

nlohmann::ordered_json DynamicProp::GetDynamicSuperProperties() {
  return {{"up_time", Korvel::Analytics::LocalTimeText(Korvel::Analytics::Now(), true)}};
}
