/*
 * Sends key clicks to a window through QTest, so each key is pressed and released before the next.
 */
#include "tests/support/keys/Keystrokes.h"

#include <QTest>

namespace Keystrokes {

void press(QWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(&window, key, modifiers);
}

void type(QWindow& window, const QString& text)
{
    for (const QChar character : text)
        QTest::keyClick(&window, character.toLatin1());
}

} // namespace Keystrokes
