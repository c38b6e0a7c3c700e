#pragma once
// Filling the HUD's {0}-style formats. The formats are translations, so a
// broken one must not stop the match: it is logged once per call and shown
// as it stands.
#include <fmt/format.h>

#include <string>

#include "platform/core/Log.h"

namespace orb::hud {

template <typename... Args>
std::string FormatText(const std::string& format, const Args&... args) {
  try {
    return fmt::format(fmt::runtime(format), args...);
  } catch (const fmt::format_error& e) {
    Log::Warn("HUD: the format \"{}\" does not fit its values ({})", format, e.what());
    return format;
  }
}

}  // namespace orb::hud
