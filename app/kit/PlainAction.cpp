#include "app/kit/PlainAction.h"

#include "app/kit/FormLook.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>

namespace {

// The widest a menu entry and a tab grow, in average characters.
constexpr int widestEntry = 60;
constexpr int widestTab = 36;

struct Entry
{
    QString text;
    // The whole text, when the entry is cut.
    QString tip;
};

Entry entry(const QString& text, const QFontMetrics& metrics, int characters)
{
    static const QRegularExpression spaces(QStringLiteral("[\\t\\r\\n\\x{2028}\\x{2029}]+"));
    QString line = text;
    line.replace(spaces, QStringLiteral(" "));
    const int room = metrics.averageCharWidth() * characters;
    if (metrics.horizontalAdvance(line) <= room)
        return {FormLook::asWritten(line), {}};
    return {FormLook::asWritten(metrics.elidedText(line, Qt::ElideRight, room)),
            FormLook::tip(text)};
}

} // namespace

QAction* addPlainAction(QMenu& menu, const QString& text)
{
    auto* action = new QAction(&menu);
    setPlainText(*action, text);
    // A menu shows its entries' tooltips only when asked to.
    if (action->toolTip() != action->iconText())
        menu.setToolTipsVisible(true);
    menu.addAction(action);
    return action;
}

void setPlainText(QAction& action, const QString& text)
{
    const Entry shown = entry(text, QFontMetrics(QApplication::font("QMenu")), widestEntry);
    action.setText(shown.text);
    // Left empty, the tooltip is the entry's text.
    action.setToolTip(shown.tip);
}

int addPlainTab(QTabBar& bar, const QString& text)
{
    const Entry shown = entry(text, bar.fontMetrics(), widestTab);
    const int index = bar.addTab(shown.text);
    bar.setTabToolTip(index, shown.tip);
    return index;
}
