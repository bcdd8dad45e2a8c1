#pragma once

#include <QString>

// QSettings reads "/" and "\" in a key as group separators and folds repeated ones, so a key
// that holds a server address ("alerts.https://host") would not come back as written. Every
// key goes through encoded() on its way into QSettings and decoded() on its way out.
namespace SettingsKey {

// "%" , "/" and "\" as percent escapes; every other character unchanged.
QString encoded(const QString& key);
// The key that encoded() was given; text that holds no escape stays as it is.
QString decoded(const QString& stored);

} // namespace SettingsKey
