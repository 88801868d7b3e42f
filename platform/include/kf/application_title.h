#pragma once

#include <string>

namespace kf {

// The application's title: the default caption of message boxes.
std::string ApplicationTitle();
void SetApplicationTitle(const std::string& title);

}  // namespace kf
