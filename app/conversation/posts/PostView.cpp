/*
 * Derives a post's title, symbol and tone from its role, compared exactly and with case, so "User"
 * is not "user" and gets the symbol and tone that all other roles share.
 */
#include "app/conversation/posts/PostView.h"

#include "client/text/TextRules.h"

QString PostView::roleTitle() const
{
    if (m_post.role == QLatin1String("user"))
        return QStringLiteral("You");
    if (m_post.role == QLatin1String("assistant"))
        return QStringLiteral("Velquarin");
    return TextRules::capitalizedWords(m_post.role);
}

QString PostView::roleSymbol() const
{
    return m_post.role == QLatin1String("user") ? QStringLiteral("person")
                                                : QStringLiteral("sparkles");
}

PostView::Tone PostView::roleTone() const
{
    return m_post.role == QLatin1String("user") ? Tone::secondary : Tone::indigo;
}
