#include "app/FirstPaintProbe.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class FirstPaintProbe : public QObject
{
public:
    FirstPaintProbe(QString widget, QObject* parent) : QObject(parent), m_widget(std::move(widget))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen && watched->isWidgetType() &&
            watched->objectName() == m_widget) {
            m_seen = true;
            // Queued, so the paint under way reaches the screen first.
            QTimer::singleShot(0, this, &FirstPaintProbe::report);
        }
        return false;
    }

private:
    void report()
    {
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        while (std::fgetc(stdin) != EOF) {
        }
        QCoreApplication::exit(0);
    }

    QString m_widget;
    bool m_seen = false;
};

} // namespace

void installFirstPaintProbe(QApplication& application)
{
    const QString widget = qEnvironmentVariable("VELQUARIN_PAINT_PROBE");
    if (widget.isEmpty())
        return;
    application.installEventFilter(new FirstPaintProbe(widget, &application));
}
