#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kf/exception.h"
#include "kf/service_hosts.h"

namespace kf {

// An account as the browsers' password lists carry it, in the table's text (Windows-1252).
struct TListedAccount {
    std::string username;
    std::string password;
    std::string service;
    std::string notes;
};

// What reading a password list gives: the accounts to add, in the file's order, and for
// every row left out, why ("row 5 password longer than 20 characters").
struct TImportResult {
    std::vector<TListedAccount> accounts;
    std::vector<std::string> skipped;
};

// The file's first row does not name the columns of a password list.
class ENotPasswordList : public Exception {
  public:
    ENotPasswordList();
};

// Reads a password list as Chromium and Firefox export it: UTF-8 CSV whose first row names
// the columns, among them url, username and password, and name and note when present (other
// columns are not read). A row's service is the installed script that posts to the host of
// its url, else that host as a file name ('.' and the like become '_'). Rows whose values do
// not fit the table's fields or its character set, and rows with the service, user name and
// password of a `known` account or of an earlier row, are left out. Throws ECsvMalformed and
// ENotPasswordList.
TImportResult ReadPasswordList(std::string_view csv, const TServiceHosts& hosts,
                               const std::vector<TListedAccount>& known);

// "12 accounts imported, 2 skipped: row 5 password longer than 20 characters, row 9 already
// in the list."
std::string ImportSummary(const TImportResult& result);

// The accounts as a password list the browsers import: the header
// "name,url,username,password,note", then a row for each account whose url is the address its
// service's script posts to (for a service made from a host, that host's address), in UTF-8.
std::string WritePasswordList(const std::vector<TListedAccount>& accounts,
                              const TServiceHosts& hosts);

}  // namespace kf
