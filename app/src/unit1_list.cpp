// The main window's part of the start-up that opens the account list: the list's lock for
// the run, the list read from disk and, when sealed, opened with the access password before
// any account is shown; the table then lives in memory.
#include <QLineEdit>

#include "kf/list_lock.h"
#include "kf/message_box.h"
#include "kf/pasw.h"
#include "kf/program_dir.h"
#include "kf/record_scrambler.h"
#include "kf/running_program.h"
#include "kf/seal_errors.h"
#include "kf/unit1.h"
#include "kf/wait_cursor.h"
#include "kf/windows1252.h"

namespace kf {
namespace {

const char* const kAlreadyRunning = "Keyfarer is already running.";
const char* const kWrongPassword =
    "This is not the access password of the account list. Please type it again.";
const char* const kPlainBeside =
    "A readable copy of the account list (data.dbf) lay beside the sealed list. The sealed "
    "list has been opened and the readable copy removed.";
const char* const kNowSealed =
    "Your account list is now sealed with your access password: without it, nobody can read "
    "the accounts in the program folder, nor in its backup. A forgotten access password cannot "
    "be recovered.";

// The typed password's Windows-1252 bytes, in guarded memory; none for a character the list
// cannot hold, which no access password has.
std::optional<TGuardedBytes> TypedPassword(QLineEdit& box) {
    std::optional<TGuardedBytes> bytes;
    try {
        std::string text = ToWindows1252(box.text());
        bytes.emplace(std::string_view(text));
        Wipe(text.data(), text.size());
    } catch (const ECharacterNotInCodePage&) {
    }
    box.clear();
    return bytes;
}

}  // namespace

bool TForm1::OpenList() {
    const std::string folder = ProgramDir();
    try {
        std::optional<TListLock> lock = TListLock::Take(folder);
        if (!lock) {
            AskRunningProgramToShow(folder);
            MessageBox(kAlreadyRunning, MsgIcon::Information);
            return false;
        }
        dmod.lock.emplace(std::move(*lock));
        dmod.list.emplace(folder);
    } catch (const Exception& e) {
        StartFailed(e.message());
        return false;
    }
    if (dmod.list->Locked() && !UnlockList()) return false;
    TTzDbf& table = dmod.misdatos;
    table.SetDbfDescriptor(dmod.list->Descriptor());
    table.SetActive(true);
    table.SetEncrypt(EncryptProc, DecryptProc);
    dmod.keeper.emplace(table, *dmod.list);
    State.Keeper = &*dmod.keeper;
    new TRunningProgram(folder, *this);
    if (dmod.list->PlainBeside()) {
        MessageBox(kPlainBeside, MsgIcon::Information);
        dmod.keeper->SaveNow();
    } else if (dmod.list->Fresh()) {
        dmod.keeper->SaveNow();
    }
    return true;
}

// The access password, asked until it opens the list; Cancel ends the program, and nothing
// has changed.
bool TForm1::UnlockList() {
    for (;;) {
        TPasswordDlg dialog(this);
        if (dialog.exec() != QDialog::Accepted) return false;
        const std::optional<TGuardedBytes> typed = TypedPassword(*dialog.Password);
        try {
            if (!typed) throw EWrongAccessPassword();
            TWaitCursor busy;
            dmod.list->Unlock(typed->text());
            State.AcceptedPassword = std::string(typed->text());
            return true;
        } catch (const EWrongAccessPassword&) {
            MessageBox(kWrongPassword, MsgIcon::Warning);
        } catch (const ESealKeyNotMade& e) {
            StartFailed(e.message());
            return false;
        }
    }
}

// A list made by an older version keeps a readable table under its access password: it is
// sealed once the password has been given.
void TForm1::SealOlderList() {
    if (!State.Keeper || State.Keeper->Sealed() || State.AccessPassword.empty()) return;
    State.Keeper->SetAccessPassword(State.AccessPassword);
    if (State.Keeper->Sealed()) MessageBox(kNowSealed, MsgIcon::Information);
}

}  // namespace kf
