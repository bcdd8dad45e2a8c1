#include "app/kit/PlainAction.h"
#include "tests/support/HostileText.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QTabBar>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace PlainActionTestLocal {

namespace {

// What a menu or tab bar draws of `text`: "&&" is one "&", a lone "&" marks a shortcut.
QString drawn(const QString& text)
{
    QString shown = text;
    return shown.replace(u"&&"_s, u"&"_s);
}

QString plainTip(const QString& tip)
{
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

} // namespace

// Every untidy name on a menu entry and a tab reads as written, with no shortcut: whole when
// short, cut with "…" when long, with the whole text in a tooltip that draws no markup.
TEST(PlainActionTest, MenuEntriesAndTabsShowServerTextAsWritten)
{
    QMenu menu;
    QTabBar bar;
    QStringList names = HostileText::names();
    names.append(HostileText::mixed());
    for (const QString& name : names) {
        QAction* action = addPlainAction(menu, name);
        const int tab = addPlainTab(bar, name);
        for (const auto& [shown, tip] : {std::pair{action->text(), action->toolTip()},
                                         std::pair{bar.tabText(tab), bar.tabToolTip(tab)}}) {
            EXPECT_TRUE(QKeySequence::mnemonic(shown).isEmpty()) << shown.toStdString();
            if (drawn(shown) == name) {
                EXPECT_LT(name.size(), 300) << "a long name is cut";
                continue;
            }
            EXPECT_TRUE(drawn(shown).endsWith(u'…')) << shown.toStdString();
            EXPECT_TRUE(name.startsWith(drawn(shown).chopped(1))) << shown.toStdString();
            EXPECT_FALSE(HostileText::holdsMarkup(tip)) << tip.toStdString();
            EXPECT_EQ(plainTip(tip), name);
        }
    }
    EXPECT_EQ(menu.actions().size(), names.size());
    // A cut entry's tooltip is shown: the menu was asked to.
    EXPECT_TRUE(menu.toolTipsVisible());
}

// A tab character would start the shortcut column, a line break a second line.
TEST(PlainActionTest, AnEntryIsOneLineWithoutAShortcutColumn)
{
    QMenu menu;
    QAction* action = addPlainAction(menu, u"Plan\tR&D\nnext"_s);
    EXPECT_EQ(action->text(), u"Plan R&&D next"_s);
    EXPECT_FALSE(menu.toolTipsVisible());
    setPlainText(*action, u"A&B"_s);
    EXPECT_EQ(action->text(), u"A&&B"_s);
    EXPECT_TRUE(action->shortcut().isEmpty());
}

} // namespace PlainActionTestLocal
