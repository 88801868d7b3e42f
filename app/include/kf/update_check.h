#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "kf/compress.h"
#include "kf/program_state.h"
#include "kf/stream.h"
#include "kf/update_source.h"

namespace kf {

// The script-set update once the check is due, apart from the window it runs in (the main
// window's actualizado drives it and keeps every failure silent).

// Fetches one file of at most `limit` bytes; throws when it cannot, or when the check was
// stopped.
using TFetch = std::function<TMemoryStream&(const std::string& url, std::int64_t limit)>;

enum class TUpdateOutcome {
    NoAnswer,   // an error text, an unsigned, unusable or not newer archive: nothing changed
    Current,    // the server's version code is the state's
    Installed,  // a new, signed, usable archive replaced "data.idx"
};

// Asks the update server (the shipped addresses, or those under the settings' base) for the
// newest version code. When the reply asks for it (ReadVersionReply), fetches the archive and
// its signature and puts the archive in place of "data.idx", keeping its permissions, when
// the settings' key signed it, it is usable and ArchiveAccepted takes its template's code.
// Throws on failures.
TUpdateOutcome FetchScriptSet(const TProgramState& state, const TUpdateSettings& settings,
                              TCompress& compress, const TFetch& fetch);

// Copies the file that holds the account list ("data.dbf", or the sealed list) to
// "data.old", which is private (0600) whatever file was there: it holds every password.
void BackUpTable(const std::string& listFile);

}  // namespace kf
