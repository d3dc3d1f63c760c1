#pragma once

#include "core/time_span.hpp"

namespace admin_cli {

// A configured time span (time-outs, windows, lifetimes).
using Duration = TimeSpan;

}  // namespace admin_cli
