#pragma once

#include "app/thismac/ThisMacView.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The signed-out form, one step of a sign-in in progress (starting, the code, the acceptance) or
// the saved sign-in that cannot be read now, as one face of the "This Computer" window.
class ThisMacSignInWidget : public QWidget
{
    Q_OBJECT

public:
    ThisMacSignInWidget(ThisMacView& view, ThisMacView::Face face, QWidget* parent = nullptr);

    ThisMacView::Face face() const { return m_face; }
    // Shows the sign-in's code, account and device name again, keeping what is being typed.
    void refresh();

private:
    void signedOut(QVBoxLayout& layout);
    void unreadable(QVBoxLayout& layout);
    void starting(QVBoxLayout& layout);
    void code(QVBoxLayout& layout);
    void acceptance(QVBoxLayout& layout);

    ThisMacView& m_view;
    ThisMacView::Face m_face;
    QLabel* m_unreadable = nullptr;
    QLabel* m_code = nullptr;
    QLabel* m_hint = nullptr;
    // The approval page's address and its copy button, while no browser opened it.
    QWidget* m_page = nullptr;
    QLineEdit* m_address = nullptr;
    QLabel* m_approvedBy = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_accept = nullptr;
    QPushButton* m_decline = nullptr;
};
