// A program that changes a sealed account list as the program does, and is killed outright at
// one step of putting the sealed list in place.
// usage: list_child FOLDER PASSWORD ACTION STEP
//   ACTION: append, replace, delete, recall, pack, password (to "new words")
//   STEP: written, flushed, renamed, folder-flushed, or none
#include <QApplication>
#include <csignal>
#include <cstring>
#include <string>

#include "kf/dbf.h"
#include "kf/file_replacement.h"
#include "kf/list_keeper.h"
#include "kf/list_store.h"
#include "kf/record_scrambler.h"
#include "list_child_accounts.h"

namespace {

kf::ReplaceStep killAt;
bool killing = false;

void KillAtStep(kf::ReplaceStep step, const std::string& target) {
    if (killing && step == killAt && target.ends_with(kf::TListStore::kSealedName))
        std::raise(SIGKILL);
}

bool Act(kf::TTzDbf& t, kf::TListKeeper& keeper, const std::string& action) {
    if (action == "append") {
        t.ClearRecord();
        t.SetCField("username", "dora");
        return t.Append();
    }
    if (action == "replace") {
        t.Go(1);
        t.SetCField("username", "ann2");
        return t.Replace();
    }
    if (action == "delete") return t.Go(1) && t.DeleteRec();
    if (action == "recall") return t.Go(3) && t.RecallRec();
    if (action == "pack") return t.Pack();
    if (action == "password") {
        keeper.SetAccessPassword(kf::test::kNewPassword);
        return keeper.Sealed();
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    QApplication app(argc, argv);
    const std::string step = argv[4];
    const char* steps[] = {"written", "flushed", "renamed", "folder-flushed"};
    for (int i = 0; i < 4; ++i)
        if (step == steps[i]) {
            killAt = static_cast<kf::ReplaceStep>(i);
            killing = true;
        }
    kf::SetReplaceStepHook(KillAtStep);
    kf::TListStore store(argv[1], kf::kSealKdfLeast);
    store.Unlock(argv[2]);
    kf::TTzDbf t("misdatos");
    t.SetDbfFields(kf::test::kChildFields);
    t.SetExclusive(true);
    t.SetAutoFixRecCount(true);
    t.SetDbfFileName("data.dbf");
    t.SetDbfDescriptor(store.Descriptor());
    t.SetActive(true);
    t.SetEncrypt(kf::EncryptProc, kf::DecryptProc);
    kf::TListKeeper keeper(t, store);
    return Act(t, keeper, argv[3]) ? 0 : 1;
}
