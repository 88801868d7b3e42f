#include "kf/application_title.h"

namespace kf {
namespace {

std::string& Title() {
    static std::string title;
    return title;
}

}  // namespace

std::string ApplicationTitle() {
    return Title();
}
void SetApplicationTitle(const std::string& title) {
    Title() = title;
}

}  // namespace kf
