#pragma once

#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace kf::test {

// Types text as a keyboard does, one key per character; QTest::keyClicks types only
// characters of Latin-1.
inline void TypeText(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length),
                            Qt::NoModifier);
        i += length - 1;
    }
}

// Types ASCII text as a person does on a US keyboard: each character that needs Shift comes
// between a press and a release of the Shift key, as events of their own. To a widget, or to a
// window as the window system delivers keys.
template <typename Target>
void TypeWithShift(Target* target, const QString& text) {
    static const QString shifted = "~!@#$%^&*()_+{}|:\"<>?";
    for (const QChar c : text) {
        const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
        if (!c.isUpper() && !shifted.contains(c)) {
            QTest::sendKeyEvent(QTest::Click, target, key, QString(c), Qt::NoModifier);
            continue;
        }
        QTest::sendKeyEvent(QTest::Press, target, Qt::Key_Shift, QString(), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Click, target, key, QString(c), Qt::ShiftModifier);
        QTest::sendKeyEvent(QTest::Release, target, Qt::Key_Shift, QString(), Qt::ShiftModifier);
    }
}

}  // namespace kf::test
