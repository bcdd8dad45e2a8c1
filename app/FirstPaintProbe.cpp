/*
 * An event filter on the whole application compares the objectName of painted widgets with two
 * names from the environment. A match sets its flag and queues its action, so neither the click
 * nor the report runs inside the paint event. The report then blocks until standard input ends and
 * stops the event loop.
 */
#include "app/FirstPaintProbe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class FirstPaintProbe : public QObject
{
public:
    FirstPaintProbe(QString widget, QString button, QObject* parent)
        : QObject(parent), m_widget(std::move(widget)), m_button(std::move(button))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        // A match that is not a button leaves m_pressed false, so a later one can still be
        // clicked.
        if (!m_pressed && !m_button.isEmpty() && watched->objectName() == m_button) {
            if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
                m_pressed = true;
                // With the button as context, the click is dropped if the button is destroyed
                // first.
                QTimer::singleShot(0, button, &QAbstractButton::click);
            }
        }
        if (!m_seen && watched->objectName() == m_widget) {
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
        // Output to a pipe is buffered, so without this the reader would wait while the loop below
        // blocks.
        std::fflush(stdout);
        while (std::fgetc(stdin) != EOF) {
        }
        QCoreApplication::exit(0);
    }

    QString m_widget;
    QString m_button;
    bool m_seen = false;
    bool m_pressed = false;
};

} // namespace

void installFirstPaintProbe(QApplication& application)
{
    const QString widget = qEnvironmentVariable("VELQUARIN_PAINT_PROBE");
    if (widget.isEmpty())
        return;
    application.installEventFilter(new FirstPaintProbe(
        widget, qEnvironmentVariable("VELQUARIN_PAINT_PROBE_PRESS"), &application));
}
