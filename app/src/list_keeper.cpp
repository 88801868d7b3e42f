#include "kf/list_keeper.h"

#include <cerrno>

#include "kf/dbf.h"
#include "kf/message_box.h"
#include "kf/seal_errors.h"
#include "kf/wait_cursor.h"

namespace kf {
namespace {

// A full disk is said as the table's own write error says it.
std::string SaveFailureText(const EListNotSaved& e) {
    if (e.Error() == ENOSPC || e.Error() == EDQUOT) return dbf::CodeText(dbf::kErrShortWrite);
    return e.message();
}

}  // namespace

TListKeeper::TListKeeper(TTzDbf& table, TListStore& store) : table_(table), store_(store) {
    table_.OnStored = [this] { Changed(); };
}

TListKeeper::~TListKeeper() {
    table_.OnStored = nullptr;
}

void TListKeeper::Changed() {
    changed_ = true;
    if (actions_ == 0) Commit();
}

void TListKeeper::SetAccessPassword(std::string_view password) {
    newPassword_.emplace(password);
    Changed();
}

bool TListKeeper::Commit() {
    if (!changed_) return true;
    // The stored bytes must be a whole table: its count and end mark brought up to date.
    if (table_.Active()) table_.FlushHeader();
    try {
        if (newPassword_) {
            // The key of a new password takes a moment to derive.
            TWaitCursor busy;
            if (newPassword_->size() == 0)
                store_.Unseal();
            else
                store_.SealWith(newPassword_->text());
            newPassword_.reset();
        } else {
            store_.Commit();
        }
    } catch (const EListNotSaved& e) {
        MessageBox(SaveFailureText(e), MsgIcon::Error);
        return false;
    } catch (const ESealKeyNotMade& e) {
        MessageBox(e.message(), MsgIcon::Error);
        return false;
    }
    changed_ = false;
    return true;
}

bool TListKeeper::SaveNow() {
    changed_ = true;
    return Commit();
}

TListAction::TListAction(TListKeeper* keeper) : keeper_(keeper) {
    if (keeper_) ++keeper_->actions_;
}

TListAction::~TListAction() {
    if (keeper_ && --keeper_->actions_ == 0) keeper_->Commit();
}

}  // namespace kf
