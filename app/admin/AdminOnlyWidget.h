#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class AdminAccount;
class AdminOnly;
class QVBoxLayout;

// A screen behind the administrator gate: the screen, made only while the account is an
// administrator's, or the one line of refusal. Either carries the account refresh. The screen is
// made afresh each time the gate opens, so nothing of it loads while it is not shown.
class AdminOnlyWidget : public QWidget
{
    Q_OBJECT

public:
    using Make = std::function<QWidget*()>;

    // `dismiss` closes the sheet or navigation entry that shows the gate; it runs after the
    // change of the flag has been handled everywhere.
    AdminOnlyWidget(std::shared_ptr<AdminAccount> account, Make make, std::function<void()> dismiss,
                    QWidget* parent = nullptr);

    AdminOnly& gate() const { return *m_gate; }
    // The gated screen while it is shown.
    QWidget* content() const { return m_content; }

private:
    void redraw();

    AdminOnly* m_gate;
    Make m_make;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
};
