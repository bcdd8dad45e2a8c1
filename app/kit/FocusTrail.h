#pragma once

#include <QList>
#include <QPointer>

class QWidget;

// Where the focus was as each page of a stack was pushed over another, so that going back puts
// it there again rather than leaving it on a page that is gone.
class FocusTrail
{
public:
    // Notes the focus as a page is pushed.
    void leave();
    // Puts the focus back where it was as the page now left was pushed, if that is still in
    // `within`.
    void comeBack(const QWidget& within);

private:
    QList<QPointer<QWidget>> m_focused;
};
