#pragma once

#include <QDialog>
#include <QSize>
#include <functional>

// The modal dialog a sheet is shown in. Escape goes back a page where a stack inside has one to
// leave (NavigationStack::escapeEvent), and closes the sheet otherwise. While a page inside
// holds it (PageHold: a request under way, unsaved text) the person cannot dismiss it (Escape,
// the window's close button, "Done"), so no request is left without its screen and no typing is
// lost; the screen itself closes it through closeSheet() at any time. A sheet opens within the
// available area of its screen and the person can make it as small as smallest(); its content
// scrolls rather than pushing the sheet's edges. A sheet opened without a title takes the title of
// the page it shows (PageTitle), and follows it as the person goes from page to page.
class SheetHost : public QDialog
{
    Q_OBJECT

public:
    // Takes the content; the host is window-modal to `parent`.
    SheetHost(QWidget* content, const QString& title, QWidget* parent);

    // Creates a host that deletes itself when closed and opens it without a nested event loop,
    // at `size` (without one, at the standard size or its content's preferred size if larger),
    // within the screen.
    static SheetHost* present(QWidget* content, const QString& title, QWidget* parent,
                              QSize size = {});

    // The least size of every sheet, and the size a sheet opens at unless it asks for another.
    static QSize smallest();
    static QSize standard();
    // `size` made to fit the available area of the screen `over` is on, and no smaller than a
    // sheet may be.
    static QSize fitted(QSize size, const QWidget* over);

    QWidget* content() const { return m_content; }

    // Whether a page inside holds the sheet.
    bool held() const;

    // Closes the sheet, busy or not: the screen has decided.
    void dismiss();
    // How the presenter closes its sheet when the screen inside asks (closeSheet()); without
    // one the sheet is dismissed.
    void setCloser(std::function<void()> closer) { m_closer = std::move(closer); }
    void closeForScreen();
    // The person's "Done": closes as the screen would, unless a page holds the sheet.
    void leave();

    // Refused while held.
    void reject() override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Whether a stack on view took Escape to go back a page.
    bool wentBack();

    QWidget* m_content;
    bool m_followsPages;
    bool m_dismissing = false;
    std::function<void()> m_closer;
};
