#pragma once

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <optional>

#include "app_fixture.h"
#include "kf/edit.h"
#include "kf/list_store.h"
#include "kf/shell.h"
#include "kf/toolbar_button.h"
#include "kf/tz_edit.h"
#include "kf/tz_grid.h"

namespace kf::test {

// An account as read back from "data.dbf", with its deletion mark.
struct Stored {
    Account account;
    bool deleted = false;
};

// The main window started on a program folder, the account editor opened over it, and the
// programs the editor starts seen by the test.
class EditorFixture : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        SetStartProgramHandler([this](const std::string& line) {
            started_.push_back(line);
            return true;
        });
        setenv("VISUAL", "kfnotepad --new-window", 1);
    }

    void TearDown() override {
        delete editor_.data();
        SetStartProgramHandler(nullptr);
        unsetenv("VISUAL");
        AppFixture::TearDown();
    }

    // Starts the program on these accounts and opens the editor as Edit List does.
    Tfedit& Open(const std::vector<Account>& accounts = {}) {
        MakeTable(accounts);
        EXPECT_TRUE(Start());
        return OpenEditor();
    }

    // Opens the editor of the running program as Edit List does, without waiting for it.
    Tfedit& OpenEditor() {
        delete editor_.data();
        editor_ = new Tfedit(*form_, State(), dmod_->misdatos);
        editor_->show();
        QApplication::setActiveWindow(editor_);
        // Window changes left by earlier steps would close the first pop-up menu.
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor_));
        QApplication::processEvents();
        return *editor_;
    }

    // Closes the editor and the program, and reads the list afresh in physical order: a sealed
    // one with its access password (Windows-1252).
    std::vector<Stored> CloseAndReadBack(const std::string& password = {}) {
        if (editor_) editor_->close();
        delete editor_.data();
        form_.reset();
        dmod_.reset();
        TListStore list(program_.path().string());
        if (list.Locked()) list.Unlock(password);
        Tdmod reader;
        TTzDbf& t = reader.misdatos;
        t.SetDbfFileName("data.dbf");
        t.SetDbfDescriptor(list.Descriptor());
        t.SetActive(true);
        t.SetEncrypt(EncryptProc, DecryptProc);
        std::vector<Stored> stored;
        for (std::int64_t n = 1; n <= t.RecCount(); ++n) {
            t.Go(n);
            stored.push_back(
                {{Trim(t.GetCField("username")), Trim(t.GetCField("password")),
                  Trim(t.GetCField("service")), DateText(t.GetDField("date")),
                  Trim(t.GetCField("days")), Trim(t.GetCField("notes")), Trim(t.GetCField("pw"))},
                 t.Deleted()});
        }
        t.SetActive(false);
        return stored;
    }

    static std::string Trim(const std::string& text) { return TrimControl(text); }
    // A date without digits is no date.
    static std::string DateText(const std::string& text) {
        return text.find_first_of("0123456789") == std::string::npos ? "" : Trim(text);
    }

    TTzDbf& Table() { return dmod_->misdatos; }
    // The open editor's controls: its list, notes box, toolbar button of this name, access
    // password box and Set button.
    TTzGrid& Grid() { return *Child<TTzGrid>(*editor_, "TzGrid1"); }
    TTzEdit& Notes() { return *Child<TTzEdit>(*editor_, "TzEdit1"); }
    TToolbarButton97& Button(const char* name) { return *Child<TToolbarButton97>(*editor_, name); }
    QLineEdit& PassBox() { return *Child<QLineEdit>(*editor_, "pass"); }
    QPushButton& SetButton() { return *Child<QPushButton>(*editor_, "Setb"); }

    // Clicks a cell of the editor's grid.
    void ClickCell(int row, int column, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(Grid().viewport(), button, {}, Grid().CellRect(row, column).center());
    }

    // The context-menu request of a right-click on a row of the grid.
    void RightClickGrid(int row) {
        const QPoint at = Grid().CellRect(row, 0).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, Grid().viewport()->mapToGlobal(at));
        QApplication::sendEvent(Grid().viewport(), &click);
    }

    // Types into the grid's current cell: the first key opens the cell editor.
    void TypeInGrid(const QString& text) {
        QTest::keyClick(&Grid(), text.at(0).toLatin1());
        if (QLineEdit* cell = CellEditor()) QTest::keyClicks(cell, text.mid(1));
    }
    QLineEdit* CellEditor() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Grid().viewport()->findChild<QLineEdit*>();
    }

    // When the next pop-up menu is up: records where it shows and what it lists, and picks
    // the item with this text, or closes the menu when there is none.
    void AnswerNextMenu(const QString& text) {
        menuAt_.reset();
        menuItems_.clear();
        menuTimer_.disconnect();
        QObject::connect(&menuTimer_, &QTimer::timeout, [this, text] {
            // Answered once the window system has made it the focus window, which it does after
            // showing it: the activation would otherwise come after the menu closed.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || QGuiApplication::focusWindow() != menu->windowHandle()) return;
            menuTimer_.stop();
            menuAt_ = menu->pos();
            QAction* chosen = nullptr;
            for (QAction* item : menu->actions()) {
                menuItems_.push_back(item->isSeparator() ? "-" : item->text());
                if (!item->isSeparator() && item->text() == text) chosen = item;
            }
            if (chosen) {
                menu->setActiveAction(chosen);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
        });
        menuTimer_.start(5);
    }

    // Add, then the service item (or none).
    void Add(const QString& service) {
        AnswerNextMenu(service);
        Button("badd").click();
        EXPECT_TRUE(menuAt_) << "the service menu came up";
        // Offscreen, a menu's window may keep the activation it got when it showed, after it
        // closed; a window manager gives it back to the editor.
        QApplication::processEvents();
        QApplication::setActiveWindow(editor_);
    }

    QPointer<Tfedit> editor_;
    std::vector<std::string> started_;
    QTimer menuTimer_;
    std::optional<QPoint> menuAt_;
    QStringList menuItems_;
};

}  // namespace kf::test
