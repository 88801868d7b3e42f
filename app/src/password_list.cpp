#include "kf/password_list.h"

#include <QStringDecoder>
#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <tuple>

#include "kf/account_fields.h"
#include "kf/csv.h"
#include "kf/field_text.h"
#include "kf/plain_text.h"
#include "kf/windows1252.h"

namespace kf {
namespace {

// The summary names this many rows left out; a count stands for the rest.
constexpr std::size_t kReasonsShown = 10;

constexpr const char* kHeader = "name,url,username,password,note\r\n";

// A row that is not imported, and why.
class ERowLeftOut : public Exception {
  public:
    using Exception::Exception;
};

struct Columns {
    std::size_t count = 0;
    std::optional<std::size_t> name, url, username, password, note;
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(QChar::toLower(c)); });
    return text;
}

Columns FindColumns(const CsvRecord& header) {
    Columns columns;
    columns.count = header.size();
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string title = Lower(TrimControl(header[i]));
        for (auto [name, column] :
             {std::pair{"name", &columns.name}, std::pair{"url", &columns.url},
              std::pair{"username", &columns.username}, std::pair{"password", &columns.password},
              std::pair{"note", &columns.note}})
            if (title == name && !*column) *column = i;
    }
    if (!columns.url || !columns.username || !columns.password) throw ENotPasswordList();
    return columns;
}

QString FromUtf8(const std::string& bytes, const std::string& what) {
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                    QStringDecoder::Flag::ConvertInitialBom);
    QString text = decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decode.hasError()) throw ERowLeftOut(what + " is not UTF-8 text");
    return text;
}

// A user name or password is used with its ends trimmed and cannot hold a line; a note may
// run over lines.
enum class Value { Credential, Note };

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
    if (kind == Value::Credential && TrimControl(bytes) != bytes)
        throw ERowLeftOut(what + " begins or ends with a blank");
    if (std::any_of(bytes.begin(), bytes.end(), [kind](char c) { return IsControl(c, kind); }))
        throw ERowLeftOut(what + " has a control character");
    return kind == Value::Note ? TrimControl(bytes) : bytes;
}

// A host or a name as a file name: letters, digits and '-' stay, anything else becomes '_'.
std::string FileNameOf(const QString& text) {
    std::string name;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool kept =
            (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-';
        name += kept ? static_cast<char>(u) : '_';
    }
    return name.substr(0, kServiceWidth);
}

std::string Field(const CsvRecord& row, const std::optional<std::size_t>& column) {
    return column ? row[*column] : std::string();
}

std::string ServiceOf(const CsvRecord& row, const Columns& columns, const TServiceHosts& hosts) {
    const QString name = FromUtf8(Field(row, columns.name), "name").trimmed();
    const std::string host = HostOf(FromUtf8(Field(row, columns.url), "url"));
    if (host.empty()) {
        if (name.isEmpty()) throw ERowLeftOut("has no web address");
        return FileNameOf(name);
    }
    std::string preferred;
    try {
        preferred = ToWindows1252(name);
    } catch (const ECharacterNotInCodePage&) {
        // No installed service has such a name.
    }
    const std::string service = hosts.ServiceFor(host, preferred);
    return service.empty() ? FileNameOf(QString::fromStdString(host)) : service;
}

TListedAccount AccountOf(const CsvRecord& row, const Columns& columns, const TServiceHosts& hosts) {
    if (row.size() != columns.count)
        throw ERowLeftOut("has " + std::to_string(row.size()) + " fields, the first row " +
                          std::to_string(columns.count));
    TListedAccount account;
    account.username =
        TableText(Field(row, columns.username), "user name", kUserNameWidth, Value::Credential);
    account.password =
        TableText(Field(row, columns.password), "password", kPasswordWidth, Value::Credential);
    account.notes = TableText(Field(row, columns.note), "note", kNotesWidth, Value::Note);
    account.service = ServiceOf(row, columns, hosts);
    return account;
}

using AccountKey = std::tuple<std::string, std::string, std::string>;

AccountKey KeyOf(const TListedAccount& account) {
    return {account.service, account.username, account.password};
}

std::string Counted(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string Utf8(const std::string& text) {
    return FromWindows1252(text).toUtf8().toStdString();
}

// Where a browser finds the service: its script's address, else the host a service made from
// a host stands for.
std::string AddressOf(const std::string& service, const TServiceHosts& hosts) {
    if (std::string action = hosts.ActionOf(service); !action.empty()) return action;
    const bool hostName =
        !service.empty() && std::all_of(service.begin(), service.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
        });
    if (!hostName) return {};
    std::string host = service;
    std::replace(host.begin(), host.end(), '_', '.');
    return "https://" + host + "/";
}

}  // namespace

ENotPasswordList::ENotPasswordList()
    : Exception(
          "The file is not a password list: its first row must name the columns url, username "
          "and password.") {}

TImportResult ReadPasswordList(std::string_view csv, const TServiceHosts& hosts,
                               const std::vector<TListedAccount>& known) {
    const std::vector<CsvRecord> rows = ReadCsv(csv);
    if (rows.empty()) throw ENotPasswordList();
    const Columns columns = FindColumns(rows.front());
    std::set<AccountKey> seen;
    for (const TListedAccount& account : known) seen.insert(KeyOf(account));
    TImportResult result;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::string row = "row " + std::to_string(i + 1) + " ";
        try {
            TListedAccount account = AccountOf(rows[i], columns, hosts);
            if (!seen.insert(KeyOf(account)).second) throw ERowLeftOut("already in the list");
            result.accounts.push_back(std::move(account));
        } catch (const ERowLeftOut& e) {
            result.skipped.push_back(row + e.message());
        }
    }
    return result;
}

std::string ImportSummary(const TImportResult& result) {
    std::string summary = Counted(result.accounts.size(), "account") + " imported";
    if (!result.skipped.empty()) {
        summary += ", " + std::to_string(result.skipped.size()) + " skipped: ";
        const std::size_t shown = std::min(result.skipped.size(), kReasonsShown);
        for (std::size_t i = 0; i < shown; ++i) summary += (i ? ", " : "") + result.skipped[i];
        if (shown < result.skipped.size())
            summary += ", and " + std::to_string(result.skipped.size() - shown) + " more";
    }
    return summary + ".";
}

std::string WritePasswordList(const std::vector<TListedAccount>& accounts,
                              const TServiceHosts& hosts) {
    std::string text = kHeader;
    for (const TListedAccount& a : accounts)
        text += CsvLine({Utf8(a.service), Utf8(AddressOf(a.service, hosts)), Utf8(a.username),
                         Utf8(a.password), Utf8(a.notes)});
    return text;
}

}  // namespace kf
