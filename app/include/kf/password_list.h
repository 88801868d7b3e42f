#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kf/exception.h"
#include "kf/service_hosts.h"

namespace kf {

// An account as password lists carry it, in the table's text (Windows-1252).
struct TListedAccount {
    std::string username;
    std::string password;
    std::string service;
    std::string notes;
};

// What reading a password list gives. Texts from the file are shown in Windows-1252, cut
// short when long.
struct TImportResult {
    // The accounts to add, in the file's order.
    std::vector<TListedAccount> accounts;
    // Every row left out, and why: "row 5 password longer than 20 characters".
    std::vector<std::string> skipped;
    // Rows left out because another password for the same service and user name came first,
    // and where: "row 9 jane at github (row 3)".
    std::vector<std::string> conflicts;
    // The titles of the columns that were not read.
    std::vector<std::string> ignoredColumns;
    // How many of the accounts have no installed script.
    std::size_t withoutScript = 0;
};

// The file's first row does not name the columns of a password list.
class ENotPasswordList : public Exception {
  public:
    ENotPasswordList();
};

// Reads a password list as browsers and password managers export it: UTF-8 CSV whose first
// row names the columns. The columns of Chromium, Firefox, KeePassXC and Bitwarden and the
// synonyms browsers accept are read: user name, password, url, name, note, Firefox's
// formActionOrigin and Bitwarden's type; any other column is named as not read.
//
// A row's service is the installed script whose form posts to exactly the origin of its url
// or its formActionOrigin; else, for an https url on https's own port, its host whole; else,
// for a row without a url, its name. A row is left out, with a reason, when its values do not
// fit the table's fields or its character set, when its service would be another address's
// script, when it repeats a `known` account or an earlier row, or when one of them gave the
// same service and user name another password. Throws ECsvMalformed and ENotPasswordList.
TImportResult ReadPasswordList(std::string_view csv, const TServiceHosts& hosts,
                               const std::vector<TListedAccount>& known);

// "12 accounts imported, 2 skipped: row 5 password longer than 20 characters, row 9 already
// in the list.", then a paragraph each on conflicting passwords, columns not read, and
// accounts that still need a script.
std::string ImportSummary(const TImportResult& result);

// A password list written for a browser's import.
struct TExportedList {
    std::string csv;
    std::size_t accounts = 0;
    // Rows a browser's import refuses: no url or no password.
    std::size_t refused = 0;
    // Name and note cells marked with a leading "'" so that a spreadsheet does not take them
    // for a formula.
    std::size_t marked = 0;
};

// The accounts as a browser imports them: the header "name,url,username,password,note", then
// a row for each account in UTF-8. The url is the address its service's script posts to; for
// a service kept from an https address, "https://<host>/"; else empty. A name or note that a
// spreadsheet would take for a formula gets a leading "'"; user names and passwords stay
// exactly as they are.
TExportedList WritePasswordList(const std::vector<TListedAccount>& accounts,
                                const TServiceHosts& hosts);

// What the person needs to know about an exported list: what it is for, how many of its rows
// a browser refuses, and the cells that were marked.
std::string ExportSummary(const TExportedList& list);

}  // namespace kf
