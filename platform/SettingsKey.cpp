/*
 * Escapes three characters of a settings key and restores them, so that decoding an encoded key
 * gives the same key.
 */
#include "platform/SettingsKey.h"

namespace SettingsKey {

QString encoded(const QString& key)
{
    QString result;
    result.reserve(key.size());
    for (const QChar c : key) {
        // "%" is escaped too, or a key that really contains "%2F" would come back with "/".
        if (c == QLatin1Char('%'))
            result += QLatin1String("%25");
        else if (c == QLatin1Char('/'))
            result += QLatin1String("%2F");
        else if (c == QLatin1Char('\\'))
            result += QLatin1String("%5C");
        else
            result += c;
    }
    return result;
}

QString decoded(const QString& stored)
{
    QString result;
    result.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        // Near the end mid() gives fewer than three characters, which match no escape. "%252F"
        // becomes "%2F": the "%25" is consumed whole and "2F" is copied.
        const QStringView escape = QStringView(stored).mid(i, 3);
        if (escape.compare(QLatin1String("%25"), Qt::CaseInsensitive) == 0) {
            result += QLatin1Char('%');
            i += 2;
        } else if (escape.compare(QLatin1String("%2F"), Qt::CaseInsensitive) == 0) {
            result += QLatin1Char('/');
            i += 2;
        } else if (escape.compare(QLatin1String("%5C"), Qt::CaseInsensitive) == 0) {
            result += QLatin1Char('\\');
            i += 2;
        } else {
            result += stored.at(i);
        }
    }
    return result;
}

} // namespace SettingsKey
