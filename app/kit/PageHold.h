#pragma once

#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// What keeps a page in front of the person: a request under way, or text they have not saved.
// A page states its hold here and nowhere else; the navigation stack and the sheet the page is
// shown in ask before Back, Escape, Done or the window's close button take the person away. A
// hold ends with its page: the widgets above a held page that goes hear of it once it is gone.
class PageHold : public QObject
{
    Q_OBJECT

public:
    // The hold of `page`, made on first use; it goes with the page.
    static PageHold& of(QWidget* page);
    // Whether a page within `area`, `area` itself included, is held.
    static bool holds(const QWidget* area);
    // Whether a page in the window (the sheet) that `from` is shown in is held: the person's
    // "Done" waits for this to be false.
    static bool holdsWindowOf(const QWidget* from);
    // Sent to every widget above a page whose hold changed.
    static QEvent::Type changedEvent();

    bool held() const;
    void setBusy(bool busy);
    void setUnsaved(bool unsaved);
    // Busy, too, while the runner's notifying "busy" property is true (a ScreenActivity, or any
    // object with one), for as long as both exist.
    void follow(QObject* runner);

private Q_SLOTS:
    void runnerChanged();

private:
    explicit PageHold(QWidget* page);
    ~PageHold() override;

    void update(bool& flag, bool value);
    void announce();

    QWidget* m_page;
    bool m_busy = false;
    bool m_unsaved = false;
    QList<QPointer<QObject>> m_runners;
    bool m_shownHeld = false;
};
