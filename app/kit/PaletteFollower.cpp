/*
 * Runs a callback once at the start and again on each palette change, through an event filter that
 * is a child of the widget it watches and so is deleted with it.
 */
#include "app/kit/PaletteFollower.h"

#include <QEvent>
#include <QWidget>

namespace {

class PaletteFollower : public QObject
{
public:
    PaletteFollower(QWidget& widget, std::function<void()> apply)
        : QObject(&widget), m_apply(std::move(apply))
    {
        widget.installEventFilter(this);
    }

    void apply()
    {
        // What `apply` changes may raise a palette change of its own.
        if (m_applying)
            return;
        // Without the flag, an `apply` that sets a palette or style sheet could call itself
        // without end; a change raised meanwhile is dropped, not queued.
        m_applying = true;
        m_apply();
        m_applying = false;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange)
            apply();
        // The widget still handles the change itself.
        return false;
    }

private:
    std::function<void()> m_apply;
    bool m_applying = false;
};

} // namespace

void followPalette(QWidget& widget, std::function<void()> apply)
{
    (new PaletteFollower(widget, std::move(apply)))->apply();
}
