#include "kf/password_list.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <utility>

#include "kf/account_fields.h"
#include "kf/csv.h"
#include "kf/field_text.h"
#include "kf/plain_text.h"
#include "kf/windows1252.h"

namespace kf {
namespace {

// A summary names this many rows or columns of a kind; a count stands for the rest.
constexpr std::size_t kReasonsShown = 10;
// A text from the file shows in a message with at most this many characters.
constexpr std::size_t kShownLength = 40;

constexpr const char* kHeader = "name,url,username,password,note\r\n";
constexpr const char* kParagraph = "\r\n\r\n";

// A row that is not imported, and why.
class ERowLeftOut : public Exception {
  public:
    using Exception::Exception;
};

// The columns that are read, and the titles that name them, in lower case.
enum class Column { Name, Url, Username, Password, Note, FormOrigin, Type, Count };

constexpr std::pair<std::string_view, Column> kTitles[] = {
    {"name", Column::Name},
    {"title", Column::Name},
    {"url", Column::Url},
    {"website", Column::Url},
    {"web site", Column::Url},
    {"origin", Column::Url},
    {"hostname", Column::Url},
    {"login_uri", Column::Url},
    {"uri", Column::Url},
    {"username", Column::Username},
    {"user name", Column::Username},
    {"user", Column::Username},
    {"login name", Column::Username},
    {"login_username", Column::Username},
    {"password", Column::Password},
    {"login_password", Column::Password},
    {"note", Column::Note},
    {"notes", Column::Note},
    {"comment", Column::Note},
    {"comments", Column::Note},
    {"formactionorigin", Column::FormOrigin},
    {"type", Column::Type},
};

struct Columns {
    std::size_t count = 0;
    std::array<std::optional<std::size_t>, static_cast<std::size_t>(Column::Count)> at;
    std::vector<std::string> ignored;

    std::optional<std::size_t>& operator[](Column c) { return at[static_cast<std::size_t>(c)]; }
    const std::optional<std::size_t>& operator[](Column c) const {
        return at[static_cast<std::size_t>(c)];
    }
};

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A text from the file as a message shows it.
std::string Shown(std::string_view utf8) {
    return ShownText(utf8, kShownLength);
}

Columns FindColumns(const CsvRecord& header) {
    Columns columns;
    columns.count = header.size();
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string title = TrimControl(header[i]);
        const std::string lower = LowerAscii(title);
        const auto known = std::find_if(std::begin(kTitles), std::end(kTitles),
                                        [&](const auto& t) { return t.first == lower; });
        if (known != std::end(kTitles) && !columns[known->second])
            columns[known->second] = i;
        else
            columns.ignored.push_back(title.empty() ? "(untitled)" : Shown(title));
    }
    if (!columns[Column::Username] || !columns[Column::Password] ||
        (!columns[Column::Url] && !columns[Column::Name]))
        throw ENotPasswordList();
    return columns;
}

QString FromUtf8(const std::string& bytes, const std::string& what) {
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                    QStringDecoder::Flag::ConvertInitialBom);
    QString text = decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decode.hasError()) throw ERowLeftOut(what + " is not UTF-8 text");
    return text;
}

// A user name, a password or a name is used with its ends trimmed and cannot hold a line; a
// note may run over lines.
enum class Value { Single, Note };

bool IsControl(char c, Value kind) {
    const auto u = static_cast<unsigned char>(c);
    if (kind == Value::Note && (c == '\r' || c == '\n' || c == '\t')) return false;
    return u < 0x20 || u == 0x7F;
}

// The value as the table holds it: it must fit the field and the character set, and come
// back unchanged when the program uses it.
std::string TableText(const std::string& utf8, const std::string& what, std::size_t width,
                      Value kind) {
    std::string bytes;
    try {
        bytes = FieldBytes(FromUtf8(utf8, what), width);
    } catch (const ECharacterNotInCodePage& e) {
        throw ERowLeftOut(what + " has " + CharacterName(e.Character()) +
                          ", which Windows-1252 cannot hold");
    } catch (const ETextTooLong& e) {
        throw ERowLeftOut(what + " longer than " + std::to_string(e.Width()) + " characters");
    }
    if (kind == Value::Single && TrimControl(bytes) != bytes)
        throw ERowLeftOut(what + " begins or ends with a blank");
    if (std::any_of(bytes.begin(), bytes.end(), [kind](char c) { return IsControl(c, kind); }))
        throw ERowLeftOut(what + " has a control character");
    return kind == Value::Note ? TrimControl(bytes) : bytes;
}

// A host as a browser's address names it: labels of small letters, digits and '-'.
bool IsHostName(std::string_view host) {
    const bool characters = std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
    return characters && !host.empty() && !host.starts_with('.') && !host.ends_with('.') &&
           host.find("..") == std::string_view::npos;
}

// A service kept from an https address is its host; one without a '.' could as well be a
// name, and a machine on the local network must never get it as its address.
bool IsAddressService(const std::string& service) {
    return IsHostName(service) && service.find('.') != std::string::npos;
}

std::string Field(const CsvRecord& row, const std::optional<std::size_t>& column) {
    return column ? row[*column] : std::string();
}

// The origin of a url cell. A cell may hold several addresses, comma-separated as Bitwarden
// writes them: the first counts. An address without a scheme is taken as https.
std::optional<TOrigin> CellOrigin(const std::string& cell, const std::string& what) {
    std::string address = TrimControl(cell);
    address.erase(std::min(address.size(), address.find_first_of(", \t\r\n")));
    if (address.empty()) return std::nullopt;
    if (address.find("://") == std::string::npos) address.insert(0, "https://");
    return OriginOf(FromUtf8(address, what));
}

// The service of a row whose url no script posts to: its host, for an https address on
// https's own port that the service field holds whole and that names no script.
std::string HostService(const std::optional<TOrigin>& origin, const std::string& url,
                        const TServiceHosts& hosts) {
    if (!origin) throw ERowLeftOut("url " + Shown(TrimControl(url)) + " names no web site");
    const std::string site = Shown(origin->Text());
    if (origin->scheme != "https")
        throw ERowLeftOut("url " + site + " is not https, and no script posts to it");
    if (!origin->IsPlainHttps())
        throw ERowLeftOut("url " + site + " is not on https's own port, and no script posts to it");
    const std::string& host = origin->host;
    if (!IsHostName(host)) throw ERowLeftOut("host " + Shown(host) + " cannot name a service");
    if (host.size() > kServiceWidth)
        throw ERowLeftOut("host " + Shown(host) + " longer than " + std::to_string(kServiceWidth) +
                          " characters");
    if (hosts.Has(host))
        throw ERowLeftOut("host " + host + " is the name of a script that posts elsewhere");
    return host;
}

std::string ServiceOf(const CsvRecord& row, const Columns& columns, const TServiceHosts& hosts) {
    const std::string name = TrimControl(Field(row, columns[Column::Name]));
    const std::string url = Field(row, columns[Column::Url]);
    if (TrimControl(url).empty()) {
        if (name.empty()) throw ERowLeftOut("has neither a url nor a name");
        return TableText(name, "name", kServiceWidth, Value::Single);
    }
    const std::optional<TOrigin> origin = CellOrigin(url, "url");
    std::string preferred;
    try {
        preferred = ToWindows1252(FromUtf8(name, "name"));
    } catch (const Exception&) {
        // No installed service has such a name.
    }
    const std::optional<TOrigin> formOrigin =
        CellOrigin(Field(row, columns[Column::FormOrigin]), "formActionOrigin");
    for (const std::optional<TOrigin>& o : {origin, formOrigin}) {
        if (!o) continue;
        if (std::string service = hosts.ServiceFor(*o, preferred); !service.empty()) return service;
    }
    return HostService(origin, url, hosts);
}

TListedAccount AccountOf(const CsvRecord& row, const Columns& columns, const TServiceHosts& hosts) {
    if (row.size() != columns.count)
        throw ERowLeftOut("has " + std::to_string(row.size()) + " fields, the first row " +
                          std::to_string(columns.count));
    // Bitwarden lists notes and cards beside the logins.
    const std::string type = LowerAscii(TrimControl(Field(row, columns[Column::Type])));
    if (!type.empty() && type != "login") throw ERowLeftOut("is no login but a " + Shown(type));
    TListedAccount account;
    account.username = TableText(Field(row, columns[Column::Username]), "user name", kUserNameWidth,
                                 Value::Single);
    account.password =
        TableText(Field(row, columns[Column::Password]), "password", kPasswordWidth, Value::Single);
    account.notes = TableText(Field(row, columns[Column::Note]), "note", kNotesWidth, Value::Note);
    account.service = ServiceOf(row, columns, hosts);
    return account;
}

// The passwords met so far for each service and user name, and where: a row of the file, or
// 0 for the account list.
class SeenAccounts {
  public:
    explicit SeenAccounts(const std::vector<TListedAccount>& known) {
        for (const TListedAccount& account : known) Add(account, 0);
    }

    // Empty when the account is new, and then it counts as met; else where its service and
    // user name came first with another password. Throws ERowLeftOut for a repeat.
    std::string Meet(const TListedAccount& account, std::size_t row) {
        const std::vector<Source>& sources = passwords_[KeyOf(account)];
        if (std::any_of(sources.begin(), sources.end(),
                        [&](const Source& s) { return s.password == account.password; }))
            throw ERowLeftOut("already in the list");
        if (!sources.empty())
            return sources.front().row ? "row " + std::to_string(sources.front().row)
                                       : "the account list";
        Add(account, row);
        return {};
    }

  private:
    using Key = std::pair<std::string, std::string>;
    struct Source {
        std::string password;
        std::size_t row;
    };

    static Key KeyOf(const TListedAccount& account) { return {account.service, account.username}; }
    void Add(const TListedAccount& account, std::size_t row) {
        passwords_[KeyOf(account)].push_back({account.password, row});
    }

    std::map<Key, std::vector<Source>> passwords_;
};

std::string Who(const TListedAccount& account) {
    return (account.username.empty() ? "an empty user name" : account.username) + " at " +
           account.service;
}

std::string Counted(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// "a, b, c", naming at most kReasonsShown of the items.
std::string Listed(const std::vector<std::string>& items) {
    const std::size_t shown = std::min(items.size(), kReasonsShown);
    std::string text;
    for (std::size_t i = 0; i < shown; ++i) text += (i ? ", " : "") + items[i];
    if (shown < items.size()) text += ", and " + std::to_string(items.size() - shown) + " more";
    return text;
}

std::string Utf8(const std::string& text) {
    return FromWindows1252(text).toUtf8().toStdString();
}

// Where a browser finds the service: the address its script posts to; for a service kept
// from an https address, that address.
std::string AddressOf(const std::string& service, const TServiceHosts& hosts) {
    if (hosts.Has(service)) return hosts.ActionOf(service);
    return IsAddressService(service) ? "https://" + service + "/" : std::string();
}

// A spreadsheet takes a cell that begins with one of these for a formula.
bool IsFormulaStart(char c) {
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// A name or note for the list, with a "'" before what a spreadsheet would run as a formula.
std::string TextCell(const std::string& text, std::size_t& marked) {
    if (text.empty() || !IsFormulaStart(text.front())) return Utf8(text);
    ++marked;
    return "'" + Utf8(text);
}

}  // namespace

ENotPasswordList::ENotPasswordList()
    : Exception(
          "The file is not a password list: its first row must name the columns username and "
          "password, and url or name.") {}

TImportResult ReadPasswordList(std::string_view csv, const TServiceHosts& hosts,
                               const std::vector<TListedAccount>& known) {
    const std::vector<CsvRecord> rows = ReadCsv(csv);
    if (rows.empty()) throw ENotPasswordList();
    const Columns columns = FindColumns(rows.front());
    SeenAccounts seen(known);
    TImportResult result;
    result.ignoredColumns = columns.ignored;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::string row = "row " + std::to_string(i + 1) + " ";
        try {
            TListedAccount account = AccountOf(rows[i], columns, hosts);
            if (const std::string first = seen.Meet(account, i + 1); !first.empty()) {
                result.conflicts.push_back(row + Who(account) + " (" + first + ")");
                continue;
            }
            result.accounts.push_back(std::move(account));
        } catch (const ERowLeftOut& e) {
            result.skipped.push_back(row + e.message());
        }
    }
    result.withoutScript = static_cast<std::size_t>(
        std::count_if(result.accounts.begin(), result.accounts.end(),
                      [&](const TListedAccount& a) { return !hosts.Has(a.service); }));
    return result;
}

std::string ImportSummary(const TImportResult& result) {
    std::string summary = Counted(result.accounts.size(), "account") + " imported";
    if (!result.skipped.empty())
        summary +=
            ", " + std::to_string(result.skipped.size()) + " skipped: " + Listed(result.skipped);
    summary += ".";
    if (!result.conflicts.empty())
        summary += kParagraph + Counted(result.conflicts.size(), "row") +
                   " not imported, as another password for the same service and user name came "
                   "first: " +
                   Listed(result.conflicts) + ".";
    if (!result.ignoredColumns.empty())
        summary += kParagraph +
                   std::string(result.ignoredColumns.size() == 1 ? "Column" : "Columns") +
                   " not read: " + Listed(result.ignoredColumns) + ".";
    if (const std::size_t n = result.withoutScript; n > 0)
        summary += kParagraph + Counted(n, "imported account") + (n == 1 ? " has" : " have") +
                   " no connection script yet. To log in with one, copy its user name (Ctrl+B) "
                   "and password (Ctrl+C) from the main window into the site's login page, or "
                   "make a script for its service (see Help).";
    return summary;
}

TExportedList WritePasswordList(const std::vector<TListedAccount>& accounts,
                                const TServiceHosts& hosts) {
    TExportedList list;
    list.csv = kHeader;
    list.accounts = accounts.size();
    for (const TListedAccount& a : accounts) {
        const std::string url = AddressOf(a.service, hosts);
        if (url.empty() || a.password.empty()) ++list.refused;
        list.csv += CsvLine({TextCell(a.service, list.marked), Utf8(url), Utf8(a.username),
                             Utf8(a.password), TextCell(a.notes, list.marked)});
    }
    return list;
}

std::string ExportSummary(const TExportedList& list) {
    std::string summary = Counted(list.accounts, "account") +
                          " exported. The file is meant for a browser's import. It holds the "
                          "passwords as plain text: keep it to yourself and delete it once it "
                          "is imported.";
    if (list.refused > 0)
        summary += kParagraph + std::string("A browser will refuse ") +
                   Counted(list.refused, "row") +
                   (list.refused == 1 ? ", which has" : ", which have") +
                   " no web address or no password.";
    if (list.marked > 0)
        summary +=
            kParagraph +
            std::string(list.marked == 1 ? "1 name or note begins"
                                         : std::to_string(list.marked) + " names or notes begin") +
            " with ' in the file, so that a spreadsheet does not take " +
            (list.marked == 1 ? "it" : "them") + " for a formula.";
    return summary;
}

}  // namespace kf
