#include <QMenu>

#include "kf/edit.h"
#include "kf/file_chooser.h"
#include "kf/message_box.h"
#include "kf/password_generator.h"
#include "kf/plain_files.h"
#include "kf/script_merge.h"
#include "kf/service_days.h"
#include "kf/service_hosts.h"
#include "kf/tz_grid.h"
#include "kf/unit1.h"

namespace kf {
namespace {

constexpr const char* kListFilter = "CSV files (*.csv);;All files (*)";
// Browsers' lists of thousands of accounts stay far below this.
constexpr std::size_t kMaxListSize = 16 << 20;

bool HasCurrentAccount(TTzDbf& table) {
    return table.RecNo() >= 1 && table.RecNo() <= table.RecCount();
}

}  // namespace

void Tfedit::CreateGridMenu() {
    GridMenu->addActions(PopupMenu1->actions());
    GridMenu->addSeparator();
    GenerateItem = GridMenu->addAction("Generate Password");
    GenerateItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    // The window holds it too, so that Ctrl+G works while the menu is closed.
    addAction(GenerateItem);
    ImportItem = GridMenu->addAction(QString::fromUtf8("Import\u2026"));
    ExportItem = GridMenu->addAction(QString::fromUtf8("Export\u2026"));
    QObject::connect(GenerateItem, &QAction::triggered, this, [this] { generate(); });
    QObject::connect(ImportItem, &QAction::triggered, this, [this] { importlist(); });
    QObject::connect(ExportItem, &QAction::triggered, this, [this] { exportlist(); });
}

void Tfedit::generate() {
    if (!actualizagrilla()) return;
    TTzDbf& table = Table();
    if (!HasCurrentAccount(table)) return;
    if (!TrimControl(table.GetCField("password")).empty() &&
        MessageBox({"Replace the password of this account with a new one?",
                    {},
                    MsgIcon::Question,
                    MsgButtons::YesNo,
                    true}) != MsgResult::Yes)
        return;
    try {
        table.SetCField("password", NewPassword());
    } catch (const ERandomSourceFailed& e) {
        MessageBox(e.message(), MsgIcon::Error);
        return;
    }
    table.Replace();
}

void Tfedit::importlist() {
    if (!actualizagrilla()) return;
    const auto file = ChooseFile({FileChoice::Open, "Import accounts", kListFilter, {}});
    if (!file) return;
    TImportResult result;
    try {
        result = ReadPasswordList(ReadRegularFile(*file, kMaxListSize),
                                  TServiceHosts::Read(owner_.ServiceList), ListedAccounts());
    } catch (const Exception& e) {
        MessageBox(e.message(), MsgIcon::Error);
        return;
    }
    if (!result.accounts.empty()) {
        TTzDbf& table = Table();
        table.SuspendLinks();
        for (const TListedAccount& account : result.accounts) {
            table.ClearRecord();
            table.SetCField("username", account.username);
            table.SetCField("password", account.password);
            table.SetCField("service", account.service);
            table.SetCField("days", ServiceDays(account.service));
            table.SetCField("notes", account.notes);
            table.Append();
        }
        table.ResumeLinks();
        // An imported account may now come first in the index: it takes the access password.
        saverec();
    }
    MessageBox(ImportSummary(result), MsgIcon::Information);
}

void Tfedit::exportlist() {
    if (!actualizagrilla() || !owner_.autorizacion()) return;
    const auto file =
        ChooseFile({FileChoice::Save, "Export accounts", kListFilter, "accounts.csv"});
    if (!file) return;
    const std::vector<TListedAccount> accounts = ListedAccounts();
    try {
        WritePrivateFile(*file,
                         WritePasswordList(accounts, TServiceHosts::Read(owner_.ServiceList)));
    } catch (const Exception& e) {
        MessageBox(e.message(), MsgIcon::Error);
        return;
    }
    MessageBox(std::to_string(accounts.size()) + (accounts.size() == 1 ? " account" : " accounts") +
                   " exported. The file holds the passwords as plain text: keep it to yourself "
                   "and delete it when it is no longer needed.",
               MsgIcon::Information);
}

std::vector<TListedAccount> Tfedit::ListedAccounts() {
    TTzDbf& table = Table();
    const auto current = static_cast<std::int32_t>(table.RecNo());
    std::vector<TListedAccount> accounts;
    table.SuspendLinks();
    for (std::int64_t n = 1; n <= table.RecCount(); ++n) {
        table.Go(n);
        if (table.Deleted()) continue;
        TListedAccount account{
            TrimControl(table.GetCField("username")), TrimControl(table.GetCField("password")),
            TrimControl(table.GetCField("service")), TrimControl(table.GetCField("notes"))};
        // The record that only holds the access password is no account.
        if (account.username.empty() && account.password.empty() && account.service.empty())
            continue;
        accounts.push_back(std::move(account));
    }
    owner_.SafeGo(current);
    table.ResumeLinks();
    return accounts;
}

}  // namespace kf
