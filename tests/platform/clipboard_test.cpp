#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include "kf/clipboard.h"

namespace kf {
namespace {

using namespace std::chrono_literals;

class ClipboardTest : public ::testing::Test {
  protected:
    void SetUp() override { clipboard()->clear(); }
    void TearDown() override {
        ClearCopiedText();
        SetClipboardClearingTime(10s);
        clipboard()->clear();
    }
    static QClipboard* clipboard() { return QGuiApplication::clipboard(); }
};

TEST_F(ClipboardTest, ACopyIsMarkedSecretAndLeavesThePrimarySelectionAlone) {
    if (clipboard()->supportsSelection()) clipboard()->setText("selected", QClipboard::Selection);
    CopyWithClearing(QString::fromUtf8("caf\u00E9 \u20AC"));
    const QMimeData* data = clipboard()->mimeData(QClipboard::Clipboard);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QString::fromUtf8("caf\u00E9 \u20AC"));
    EXPECT_EQ(data->data("x-kde-passwordManagerHint"), "secret");
    if (clipboard()->supportsSelection()) {
        EXPECT_EQ(clipboard()->text(QClipboard::Selection), "selected");
    }
}

TEST_F(ClipboardTest, TheCopyIsClearedAfterTheClearingTime) {
    SetClipboardClearingTime(50ms);
    CopyWithClearing("secret");
    EXPECT_EQ(clipboard()->text(), "secret");
    EXPECT_TRUE(QTest::qWaitFor([] { return clipboard()->text().isEmpty(); }, 5000));
    const QMimeData* left = clipboard()->mimeData();
    EXPECT_TRUE(!left || left->formats().isEmpty()) << "the secret mark went too";
}

TEST_F(ClipboardTest, WhatSomeoneElsePutThereStays) {
    CopyWithClearing("secret");
    clipboard()->setText("theirs");
    ClearCopiedText();
    EXPECT_EQ(clipboard()->text(), "theirs");
    // The same text put there by someone else is theirs too.
    CopyWithClearing("secret");
    clipboard()->setText("secret");
    ClearCopiedText();
    EXPECT_EQ(clipboard()->text(), "secret");
}

TEST_F(ClipboardTest, ClearingNowEmptiesOurCopy) {
    CopyWithClearing("first");
    CopyWithClearing("second");
    EXPECT_EQ(clipboard()->text(), "second");
    ClearCopiedText();
    EXPECT_EQ(clipboard()->text(), "");
}

}  // namespace
}  // namespace kf
