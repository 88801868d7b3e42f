#include <QMenu>

#include "kf/account_table.h"
#include "kf/edit.h"
#include "kf/file_chooser.h"
#include "kf/list_keeper.h"
#include "kf/message_box.h"
#include "kf/password_generator.h"
#include "kf/pasw.h"
#include "kf/plain_files.h"
#include "kf/plain_text.h"
#include "kf/service_days.h"
#include "kf/service_hosts.h"
#include "kf/tz_grid.h"

namespace kf {
namespace {

constexpr const char* kListFilter = "CSV files (*.csv);;All files (*)";
// Browsers' lists of thousands of accounts stay far below this.
constexpr std::size_t kMaxListSize = 16 << 20;
// Scripts are a few lines of HTML; anything far larger is no script.
constexpr std::size_t kMaxScriptSize = 1 << 20;

// The scripts of the service list (file names in the current folder), for an account's service
// and a service's address; a script that cannot be read posts nowhere.
TServiceHosts InstalledScripts(const std::vector<std::string>& serviceFiles) {
    TServiceHosts hosts;
    for (const std::string& file : serviceFiles) {
        const std::optional<std::string> service = ServiceOfScript(file);
        if (!service) continue;
        std::string script;
        try {
            script = ReadRegularFile(file, kMaxScriptSize);
        } catch (const Exception&) {
        }
        hosts.Add(*service, script);
    }
    return hosts;
}

// The current account as the person knows it: its user name at its service.
std::string AccountName(TTzDbf& table) {
    const std::string user = TrimControl(table.GetCField("username"));
    const std::string service = TrimControl(table.GetCField("service"));
    if (service.empty()) return user.empty() ? "this account" : user;
    return (user.empty() ? "the account" : user) + " at " + service;
}

}  // namespace

void Tfedit::CreateGridMenu() {
    GridMenu->addActions(PopupMenu1->actions());
    GridMenu->addSeparator();
    GenerateItem = GridMenu->addAction("Generate Password");
    GenerateItem->setObjectName("GenerateItem");
    GenerateItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    // The window holds it too, so that Ctrl+G works while the menu is closed.
    addAction(GenerateItem);
    ImportItem = GridMenu->addAction(QString::fromUtf8("Import\u2026"));
    ImportItem->setObjectName("ImportItem");
    ExportItem = GridMenu->addAction(QString::fromUtf8("Export\u2026"));
    ExportItem->setObjectName("ExportItem");
    QObject::connect(GenerateItem, &QAction::triggered, this, [this] { generate(); });
    QObject::connect(ImportItem, &QAction::triggered, this, [this] { importlist(); });
    QObject::connect(ExportItem, &QAction::triggered, this, [this] { exportlist(); });
}

void Tfedit::generate() {
    TListAction action(state_.Keeper);
    if (!actualizagrilla()) return;
    if (!table_.OnRecord()) return;
    if (!TrimControl(table_.GetCField("password")).empty() &&
        MessageBox({"Replace the password of " + AccountName(table_) + " with a new one?",
                    {},
                    MsgIcon::Question,
                    MsgButtons::YesNo,
                    true}) != MsgResult::Yes)
        return;
    try {
        table_.SetCField("password", NewPassword());
    } catch (const ERandomSourceFailed& e) {
        MessageBox(e.message(), MsgIcon::Error);
        return;
    }
    table_.Replace();
}

void Tfedit::importlist() {
    // The edit in progress and the whole import reach the disk once.
    TListAction action(state_.Keeper);
    if (!actualizagrilla()) return;
    const auto file = ChooseFile({FileChoice::Open, "Import accounts", kListFilter, {}});
    if (!file) return;
    TImportResult result;
    try {
        result = ReadPasswordList(ReadRegularFile(*file, kMaxListSize),
                                  InstalledScripts(state_.ServiceList), ListedAccounts());
    } catch (const Exception& e) {
        MessageBox(e.message(), MsgIcon::Error);
        return;
    }
    if (!result.accounts.empty()) {
        table_.SuspendLinks();
        for (const TListedAccount& account : result.accounts) {
            table_.ClearRecord();
            table_.SetCField("username", account.username);
            table_.SetCField("password", account.password);
            table_.SetCField("service", account.service);
            table_.SetCField("days", ServiceDays(account.service));
            table_.SetCField("notes", account.notes);
            table_.Append();
        }
        table_.ResumeLinks();
        // An imported account may now come first in the index: it takes the access password.
        saverec();
    }
    MessageBox(ImportSummary(result), MsgIcon::Information);
}

void Tfedit::exportlist() {
    if (!actualizagrilla() || !Authorize(state_, parentWidget())) return;
    const auto file =
        ChooseFile({FileChoice::Save, "Export accounts", kListFilter, "accounts.csv"});
    if (!file) return;
    const TExportedList list =
        WritePasswordList(ListedAccounts(), InstalledScripts(state_.ServiceList));
    try {
        WritePrivateFile(*file, list.csv);
    } catch (const Exception& e) {
        MessageBox(e.message(), MsgIcon::Error);
        return;
    }
    MessageBox(ExportSummary(list), MsgIcon::Information);
}

std::vector<TListedAccount> Tfedit::ListedAccounts() {
    const auto current = static_cast<std::int32_t>(table_.RecNo());
    std::vector<TListedAccount> accounts;
    table_.SuspendLinks();
    for (std::int64_t n = 1; n <= table_.RecCount(); ++n) {
        table_.Go(n);
        if (table_.Deleted()) continue;
        TListedAccount account{
            TrimControl(table_.GetCField("username")), TrimControl(table_.GetCField("password")),
            TrimControl(table_.GetCField("service")), TrimControl(table_.GetCField("notes"))};
        // The record that only holds the access password is no account.
        if (account.username.empty() && account.password.empty() && account.service.empty())
            continue;
        accounts.push_back(std::move(account));
    }
    SafeGo(table_, current);
    table_.ResumeLinks();
    return accounts;
}

}  // namespace kf
