#pragma once

#include <QString>

// The text's first `count` user-perceived characters; a cut never splits one.
QString firstGraphemes(const QString& text, qsizetype count);
