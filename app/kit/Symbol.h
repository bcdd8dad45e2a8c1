#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

// The icon of a named symbol ("globe", "chevron.left"), drawn from the desktop's icon theme and
// faded while its control is disabled. An unknown name gives an empty icon.
QIcon symbol(const QString& name);

// Every name symbol() knows.
QStringList symbolNames();
