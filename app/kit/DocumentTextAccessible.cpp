#include "app/kit/DocumentTextAccessible.h"

#include "app/kit/DocumentText.h"

namespace {

QAccessibleInterface* documentText(const QString& className, QObject* object)
{
    if (className == QLatin1String(DocumentText::staticMetaObject.className()) &&
        object->isWidgetType())
        return new DocumentTextAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

DocumentTextAccessible::DocumentTextAccessible(QWidget* widget)
    : QAccessibleWidget(widget, QAccessible::StaticText)
{}

void DocumentTextAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(documentText);
        return true;
    }();
    Q_UNUSED(installed);
}

QString DocumentTextAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
        return static_cast<const DocumentText*>(widget())->plainText();
    return QAccessibleWidget::text(kind);
}
