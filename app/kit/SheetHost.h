#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

// The modal dialog a sheet is shown in. While the screen inside is busy the person cannot
// dismiss it (Escape, the window's close button), so no request is left without its screen;
// the screen itself closes it through closeSheet() at any time.
class SheetHost : public QDialog
{
    Q_OBJECT

public:
    // Takes the content; the host is window-modal to `parent`.
    SheetHost(QWidget* content, const QString& title, QWidget* parent);

    // Creates a host that deletes itself when closed and opens it without a nested event loop.
    static SheetHost* present(QWidget* content, const QString& title, QWidget* parent);

    QWidget* content() const { return m_content; }

    bool busy() const { return m_busy; }
    void setBusy(bool busy);
    // Follows the "busy" property of a runner (a ScreenActivity or any object with a
    // notifying "busy" property) for as long as both exist.
    void follow(QObject* runner);

    // Closes the sheet, busy or not: the screen has decided.
    void dismiss();
    // How the presenter closes its sheet when the screen inside asks (closeSheet()); without
    // one the sheet is dismissed.
    void setCloser(std::function<void()> closer) { m_closer = std::move(closer); }
    void closeForScreen();

    // Refused while busy.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private Q_SLOTS:
    void readBusy();

private:
    QWidget* m_content;
    bool m_busy = false;
    QPointer<QObject> m_runner;
    bool m_dismissing = false;
    std::function<void()> m_closer;
};
