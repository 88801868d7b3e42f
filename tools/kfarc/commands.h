#pragma once

#include "command_line.h"

namespace kf::kfarc {

// Each gives the exit status; component failures propagate as exceptions.
int RunList(const Invocation& inv);
int RunExtract(const Invocation& inv);
int RunCreate(const Invocation& inv);
int RunCat(const Invocation& inv);

}  // namespace kf::kfarc
