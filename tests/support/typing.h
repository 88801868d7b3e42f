#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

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

}  // namespace kf::test
