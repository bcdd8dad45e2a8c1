#pragma once

#include "app/kit/FocusTrail.h"

#include <QEvent>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

// A sheet's own navigation: a title bar with "Back" above the page on top. A page
// pushed is owned by the stack; going back deletes it. "Back" is off while the page on top is
// held (PageHold). The page on top's title is the stack's page title (PageTitle). Escape in the
// sheet goes back too, as "Back" does, before it closes the sheet. Going back puts the keyboard's
// focus back where it was when the page was pushed, where that is still there.
class NavigationStack : public QWidget
{
    Q_OBJECT

public:
    explicit NavigationStack(QWidget* parent = nullptr);

    void push(QWidget* page, const QString& title);
    // Leaves the page on top, held or not: the screen has decided.
    void back();
    // Retitles `page` (a name may change while it is shown).
    void setTitle(QWidget* page, const QString& title);
    int depth() const { return int(m_titles.size()); }
    QWidget* top() const;
    // Room in the title bar, right of the title, for the root page's buttons.
    QWidget* toolbar() const { return m_toolbar; }

    // Sent, ignored, by a sheet on Escape to the stacks on view, innermost first: a stack with a
    // page to leave accepts it, and leaves that page unless it is held; the sheet closes only
    // when none accepts it.
    static QEvent::Type escapeEvent();

protected:
    bool event(QEvent* event) override;

private:
    // The person's "Back": refused while the page on top is held.
    void leave();
    void redraw();
    QString topTitle() const;
    void retitle();

    QStackedWidget* m_pages;
    QPushButton* m_back;
    QLabel* m_title;
    QWidget* m_toolbar;
    QList<QString> m_titles;
    FocusTrail m_focused;
};
