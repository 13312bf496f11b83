/*
 * Parses fault descriptions and decides, request by request, which registered faults act.
 * Fault::Parse splits the text at commas, looks the first part up in kKinds and applies the rest
 * as settings, throwing std::invalid_argument on bad input. FaultSchedule keeps the faults and
 * their counters under one mutex; Next advances the counters and merges the acting faults into a
 * single FaultPlan.
 */
#include "serve/fault.h"

#include <charconv>
#include <stdexcept>

#include "base/text.h"

namespace Korvel::Serve {
namespace {

struct KindName {
  FaultKind kind;
  std::string_view name;
};
constexpr KindName kKinds[] = {
    {FaultKind::Drop, "drop"},         {FaultKind::Stall, "stall"},
    {FaultKind::Truncate, "truncate"}, {FaultKind::Corrupt, "corrupt"},
    {FaultKind::Oversize, "oversize"}, {FaultKind::ParentName, "parent-name"},
};

// A whole number of at least `minimum`, or std::invalid_argument naming `what`.
std::uint64_t Number(std::string_view text, std::uint64_t minimum, std::string_view what) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is not a digit, so "12x" yields 12 but leaves end
  // short of the text and is refused; a value too large for 64 bits comes back as an error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < minimum) {
    throw std::invalid_argument(Format("{0} must be a whole number of at least {1}, not '{2}'",
                                       what, minimum, text));
  }
  return value;
}

int SmallNumber(std::string_view text, std::uint64_t minimum, std::string_view what) {
  const std::uint64_t value = Number(text, minimum, what);
  // The cap keeps the cast to int lossless, since one billion fits in 32 bits.
  if (value > 1'000'000'000) throw std::invalid_argument(Format("{0} is too large: {1}", what, text));
  return static_cast<int>(value);
}

}  // namespace

Fault Fault::Parse(std::string_view text) {
  const std::vector<std::string> parts = Split(text, ',');
  const std::string& head = parts.front();
  const auto equals = head.find('=');
  const std::string_view name = std::string_view(head).substr(0, equals);
  // Tells "stall" from "stall=": both have an empty value, but the second gets as far as Number
  // and fails there. "drop=" is refused too.
  const bool hasValue = equals != std::string::npos;
  const std::string_view value = hasValue ? std::string_view(head).substr(equals + 1) : "";

  Fault fault;
  bool known = false;
  for (const auto& kind : kKinds) {
    if (kind.name == name) {
      fault.kind = kind.kind;
      known = true;
    }
  }
  if (!known) {
    throw std::invalid_argument(Format(
        "unknown fault '{0}' (drop, stall=MS, truncate, corrupt, oversize=BYTES, parent-name)", name));
  }
  if (fault.kind == FaultKind::Stall) {
    if (!hasValue) throw std::invalid_argument("stall needs a time: stall=MS");
    fault.stallMilliseconds = SmallNumber(value, 1, "the stall time");
  } else if (fault.kind == FaultKind::Oversize) {
    if (!hasValue) throw std::invalid_argument("oversize needs a size: oversize=BYTES");
    fault.oversizeBytes = Number(value, 1, "the oversize body size");
  } else if (hasValue) {
    throw std::invalid_argument(Format("fault '{0}' takes no value", name));
  }

  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string& setting = parts[i];
    const auto at = setting.find('=');
    const std::string key = setting.substr(0, at);
    const std::string_view settingValue =
        at == std::string::npos ? std::string_view() : std::string_view(setting).substr(at + 1);
    if (key == "path") {
      // A bare "path" or "path=" has an empty value and fails here, so the empty path that matches
      // all requests comes from leaving the setting out.
      if (!settingValue.starts_with("/")) {
        throw std::invalid_argument(Format("a fault's path must start with '/': '{0}'", settingValue));
      }
      fault.path = std::string(settingValue);
    } else if (key == "every") {
      fault.every = SmallNumber(settingValue, 1, "every");
    } else if (key == "times") {
      fault.times = SmallNumber(settingValue, 1, "times");
    } else {
      throw std::invalid_argument(
          Format("unknown fault setting '{0}' (path=PATH, every=N, times=N)", key));
    }
  }
  return fault;
}

bool Fault::Names(std::string_view requestPath) const {
  if (path.empty()) return true;
  // "/Packages/" matches "/Packages/a" but not "/Packages" itself.
  if (path.ends_with('/')) return requestPath.starts_with(path);
  return requestPath == path;
}

void FaultSchedule::Add(Fault fault) {
  std::lock_guard lock(mutex_);
  entries_.push_back({std::move(fault)});
}

void FaultSchedule::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

FaultPlan FaultSchedule::Next(std::string_view requestPath) {
  std::lock_guard lock(mutex_);
  FaultPlan plan;
  for (Entry& entry : entries_) {
    const Fault& fault = entry.fault;
    if (!fault.Names(requestPath)) continue;
    // Counted before both tests, so counting goes on after the limit is reached. With every=3 and
    // times=2, matches 3 and 6 act, and match 9 is passed over because acted is already 2.
    ++entry.matched;
    // The divisor must be at least 1; the default and Parse both keep to that.
    if (entry.matched % static_cast<std::uint64_t>(fault.every) != 0) continue;
    if (fault.times > 0 && entry.acted >= fault.times) continue;
    ++entry.acted;
    // Several faults can act on one request: flags combine, stall times add up, and the oversize
    // added last wins.
    switch (fault.kind) {
      case FaultKind::Drop: plan.drop = true; break;
      case FaultKind::Stall: plan.stallMilliseconds += fault.stallMilliseconds; break;
      case FaultKind::Truncate: plan.truncate = true; break;
      case FaultKind::Corrupt: plan.corrupt = true; break;
      case FaultKind::Oversize: plan.oversizeBytes = fault.oversizeBytes; break;
      case FaultKind::ParentName: plan.parentName = true; break;
    }
  }
  return plan;
}

}  // namespace Korvel::Serve
