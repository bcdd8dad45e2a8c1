/*
 * Installs a factory in Qt's accessibility lookup and names each run of prose by its plain text,
 * unless the widget was given an accessible name of its own.
 */
#include "app/conversation/posts/ProseTextAccessible.h"

#include "app/conversation/posts/ProseText.h"

namespace {

QAccessibleInterface* proseText(const QString& className, QObject* object)
{
    // Qt asks with the object's own class name first and then with each base class, so a subclass
    // of ProseText is answered here too.
    if (className == QLatin1String(ProseText::staticMetaObject.className()) &&
        object->isWidgetType())
        return new ProseTextAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

ProseTextAccessible::ProseTextAccessible(QWidget* widget)
    : QAccessibleWidget(widget, QAccessible::StaticText)
{}

void ProseTextAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(proseText);
        return true;
    }();
    Q_UNUSED(installed);
}

QString ProseTextAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
        return static_cast<const ProseText*>(widget())->plainText();
    return QAccessibleWidget::text(kind);
}
