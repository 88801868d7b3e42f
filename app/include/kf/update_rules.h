#pragma once

#include <string>

#include "kf/dates.h"

namespace kf {

// The update check's decisions, apart from the window it runs in, the server it asks and the
// files it changes.

// Whether a connection whose template has the version code `versionCode` asks the update
// server. Always when the template has no code. Otherwise when the last completed check,
// the date text `lastCheck`, is 30 or more days away from `today` in either direction, or is
// no date; never when no check is stored yet, as the first connection starts the count.
bool UpdateDue(const std::string& versionCode, const std::string& lastCheck, Date today);

// What the server's version text says to a script set of the version code `installed`.
enum class TVersionReply {
    Current,   // its first line is the installed code
    Download,  // another three-character code, or no line at all: the archive is fetched
    Refused,   // any other first line is an error text, not a version code
};

struct TAnnouncement {
    TVersionReply reply;
    // The first line; empty for a text without lines.
    std::string code;
};

TAnnouncement ReadVersionReply(const std::string& text, const std::string& installed);

// Whether a downloaded archive whose template carries the version code `code` replaces the
// installed one of the code `installed`. The version text is not signed: only the archive's
// own code, the one `announced` and sorting after the installed one (ordinal), keeps an old
// signed archive from being put back. An installed template without a code takes any.
bool ArchiveAccepted(const std::string& code, const std::string& announced,
                     const std::string& installed);

}  // namespace kf
