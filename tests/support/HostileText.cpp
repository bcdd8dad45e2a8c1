/*
 * Supplies the fixed texts a fake server sends and two checks on what a screen made of them.
 * names() sets their order, mixed() joins several, and values() gathers both with their paths.
 * Every call builds the same text again, so a test and the server can compare without sharing
 * anything.
 */
#include "tests/support/HostileText.h"

#include <algorithm>

namespace HostileText {

QString longTitle()
{
    // Seven rounds of these 45 characters make 315, and the cut at 300 falls after a letter, so
    // trimmed() removes nothing.
    const QString words = QStringLiteral("Weekly garden planning notes and seed orders ");
    QString title;
    while (title.size() < 300)
        title += words;
    return title.left(300).trimmed();
}

QString longWord()
{
    const QString part = QStringLiteral("buildserver");
    QString word;
    while (word.size() < 300)
        word += part;
    return word.left(300);
}

QString arabic()
{
    return QStringLiteral("خطة الحديقة الأسبوعية");
}

QString hebrew()
{
    return QStringLiteral("תוכנית הגינה השבועית");
}

QString ampersand()
{
    return QStringLiteral("R&D");
}

QString bold()
{
    return QStringLiteral("<b>x</b>");
}

QString link()
{
    return QStringLiteral("<a href=\"http://example.invalid\">x</a>");
}

QString markdown()
{
    return QStringLiteral("[md](http://example.invalid)");
}

QString emoji()
{
    return QStringLiteral("🌱 Garden 🚀");
}

QStringList names()
{
    return {longTitle(), longWord(), arabic(),   hebrew(), ampersand(),
            bold(),      link(),     markdown(), emoji()};
}

// Leaves out longWord() and hebrew(), which names() still lists on their own.
QString mixed()
{
    return ampersand() + QLatin1Char(' ') + arabic() + QLatin1Char(' ') + bold() +
           QLatin1Char(' ') + link() + QLatin1Char(' ') + markdown() + QLatin1Char(' ') + emoji() +
           QLatin1Char(' ') + longTitle();
}

QString path(const QString& name)
{
    return QStringLiteral("/home/me/") + name;
}

QStringList values()
{
    QStringList all = names();
    all.append(mixed());
    for (const QString& name : names())
        all.append(path(name));
    all.append(path(mixed()));
    // Equal lengths keep their order: longTitle() stays before longWord(), both 300 long, and both
    // follow their 309-long paths.
    std::stable_sort(all.begin(), all.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return all;
}

// An escaped tag does not match, and markdown() is not looked for.
bool holdsMarkup(const QString& shown)
{
    return shown.contains(bold()) || shown.contains(link());
}

bool losesAmpersand(const QString& controlText)
{
    // Written for a control, "R&D" is "R&&D".
    return controlText.contains(ampersand());
}

} // namespace HostileText
