// DynamicProp: the provider of the one property computed anew for every analytics event,
// "up_time": the local date and time when the event is recorded. Main thread only.
#pragma once

#include <nlohmann/json.hpp>

#include "analytics/analytics_tracker.h"

class DynamicProp : public Korvel::DynamicSuperPropertiesProvider {
 public:
  // A new object {"up_time": "yyyy-MM-dd HH:mm:ss.fff"}.
  nlohmann::ordered_json GetDynamicSuperProperties() override;
};
