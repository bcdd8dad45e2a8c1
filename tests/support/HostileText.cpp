#include "tests/support/HostileText.h"

namespace HostileText {

QString longTitle()
{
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

QString mixed()
{
    return ampersand() + QLatin1Char(' ') + arabic() + QLatin1Char(' ') + bold() +
           QLatin1Char(' ') + link() + QLatin1Char(' ') + markdown() + QLatin1Char(' ') + emoji() +
           QLatin1Char(' ') + longTitle();
}

bool holdsMarkup(const QString& shown)
{
    return shown.contains(bold()) || shown.contains(QLatin1String("<a href=")) ||
           shown.contains(QLatin1String("</a>"));
}

bool losesAmpersand(const QString& controlText)
{
    // Written for a control, "R&D" is "R&&D".
    return controlText.contains(ampersand());
}

} // namespace HostileText
