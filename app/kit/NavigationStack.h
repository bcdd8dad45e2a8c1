#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

// A sheet's own navigation: a title bar with "Back" above the page on top. A page
// pushed is owned by the stack; going back deletes it.
class NavigationStack : public QWidget
{
    Q_OBJECT

public:
    explicit NavigationStack(QWidget* parent = nullptr);

    void push(QWidget* page, const QString& title);
    void back();
    // Retitles `page` (a name may change while it is shown).
    void setTitle(QWidget* page, const QString& title);
    // Off while the page on top must not be left.
    void setBackEnabled(bool enabled);
    int depth() const { return int(m_titles.size()); }
    // Room in the title bar, right of the title, for the root page's buttons.
    QWidget* toolbar() const { return m_toolbar; }

private:
    void redraw();

    QStackedWidget* m_pages;
    QPushButton* m_back;
    QLabel* m_title;
    QWidget* m_toolbar;
    QList<QString> m_titles;
};
