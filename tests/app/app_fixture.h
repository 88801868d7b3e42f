#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "find_child.h"
#include "form1_peer.h"
#include "kf/application_title.h"
#include "kf/dates.h"
#include "kf/dbf.h"
#include "kf/list_store.h"
#include "kf/message_box.h"
#include "kf/pasw.h"
#include "kf/program_dir.h"
#include "kf/record_scrambler.h"
#include "kf/shell.h"
#include "kf/unit1.h"
#include "kf/unit2.h"
#include "message_box_recorder.h"
#include "temp_dir.h"

namespace kf::test {

struct Account {
    std::string username, password, service, date, days, notes, pw;
};

// A program folder laid out as the build lays it out, a private temporary folder, and the
// desktop services (message boxes, opening pages) answered by the test.
class AppFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        LayProgramFolder();
        setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
        // The update check keeps its last-check date here, not in the user's settings.
        setenv("XDG_CONFIG_HOME", runtime_.file("config").c_str(), 1);
        SetProgramDirForTesting(program_.path().string());
        SetApplicationTitle("Morvale Keyfarer 1.0");
        SetShellOpenHandler([this](const std::string& target) { opened_.push_back(target); });
        dbf::SetErrorHandler([](int code, const std::string& text) {
            ADD_FAILURE() << "engine error " << code << ": " << text;
        });
        DateLib::SetCentury(true);
        DateLib::SetTodayForTesting(Today());
    }

    void TearDown() override {
        form_.reset();
        dmod_.reset();
        SetShellOpenHandler(nullptr);
        SetProgramDirForTesting(std::nullopt);
        DateLib::SetTodayForTesting(std::nullopt);
        dbf::SetErrorHandler(nullptr);
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_CONFIG_HOME");
    }

    // The program folder afresh: the script set and the help file from the build.
    void LayProgramFolder() {
        namespace fs = std::filesystem;
        for (const auto& entry : fs::directory_iterator(program_.path())) fs::remove_all(entry);
        for (const auto& entry : fs::directory_iterator(KF_PROGRAM_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name == "data.idx" || name == "help.hlp" || entry.path().extension() == ".sub")
                fs::copy_file(entry.path(), program_.path() / name);
        }
    }

    static Date Today() {
        using namespace std::chrono;
        return Date{year(2024), month(3), day(15)};
    }
    static std::string DaysAgo(int n) {
        using namespace std::chrono;
        return DateLib::Format(Date{sys_days(Today()) - days(n)});
    }

    // Writes "data.dbf" with these accounts, scrambled as the program stores them.
    void MakeTable(const std::vector<Account>& accounts) {
        Tdmod maker;
        maker.misdatos.SetDbfFileName(program_.file("data.dbf"));
        maker.misdatos.SetActive(true);
        maker.misdatos.SetEncrypt(EncryptProc, DecryptProc);
        for (const auto& a : accounts) {
            TTzDbf& t = maker.misdatos;
            t.ClearRecord();
            t.SetCField("username", a.username);
            t.SetCField("password", a.password);
            t.SetCField("service", a.service);
            t.SetDField("date", a.date);
            t.SetCField("days", a.days);
            t.SetCField("notes", a.notes);
            t.SetCField("pw", a.pw);
            t.Append();
        }
        maker.misdatos.SetActive(false);
    }

    // Seals the program folder's list under the password, with the cheapest key derivation.
    void SealList(const std::string& password) {
        TListStore list(program_.path().string(), kSealKdfLeast);
        list.SealWith(password);
    }

    // Creates the data module and the main window and runs the start-up.
    bool Start(TUpdateSettings update = UpdateSettingsFromEnvironment()) {
        dmod_ = std::make_unique<Tdmod>();
        form_ = std::make_unique<TForm1>(*dmod_, std::move(update));
        const bool ok = form_->FormCreate();
        if (ok) form_->show();
        return ok;
    }

    // Starts a sealed list: the password dialog gets each text in turn, then Cancel. Returns
    // the start-up's result; `asked` counts the dialogs.
    bool StartWithPasswords(std::vector<QString> typed, int* asked = nullptr) {
        QTimer answers;
        int count = 0;
        QObject::connect(&answers, &QTimer::timeout, [&typed, &count] {
            auto* dlg = qobject_cast<TPasswordDlg*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible()) return;
            ++count;
            if (typed.empty()) {
                dlg->CancelBtn->click();
                return;
            }
            dlg->Password->setText(typed.front());
            typed.erase(typed.begin());
            dlg->OKBtn->click();
        });
        answers.start(5);
        const bool ok = Start();
        if (asked) *asked = count;
        return ok;
    }

    // The user's private folder, and in it the folder of the run in progress.
    std::string PrivateFolder() const {
        return runtime_.file("keyfarer-" + std::to_string(geteuid())) + "/";
    }
    std::string TempFolder() const { return form_->GetTempDir(); }
    // The program-wide state of the running main window.
    TProgramState& State() const { return TForm1Peer::State(*form_); }
    // The run folders in the private folder.
    std::vector<std::string> RunFolders() const {
        std::vector<std::string> folders;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(PrivateFolder(), ec))
            if (entry.is_directory() && entry.path().filename().string().starts_with("run-"))
                folders.push_back(entry.path().string() + "/");
        return folders;
    }

    TempDir program_;
    TempDir runtime_;
    MessageBoxRecorder boxes_;
    std::vector<std::string> opened_;
    std::unique_ptr<Tdmod> dmod_;
    std::unique_ptr<TForm1> form_;
};

// Runs `answer` on the next modal dialog, once it is up.
template <typename Dialog, typename Answer>
void AnswerNextDialog(Answer answer) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(*dialog);
        }
    });
    timer->start();
}

}  // namespace kf::test
