#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

class QMessageBox;
class QVBoxLayout;
class ThisMacView;

// The content of the "This Computer" window: one grouped form showing the face its view chooses,
// with the "This Computer" error alert, the grant question and the forget confirmation over it.
class ThisMacViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ThisMacViewWidget(ThisMacView& view, QWidget* parent = nullptr);

private:
    void showFace();
    void showError();
    void showConsent();
    void showForget();

    ThisMacView& m_view;
    QVBoxLayout* m_form;
    QWidget* m_face = nullptr;
    std::optional<int> m_shownFace;
    QPointer<QMessageBox> m_error;
    QPointer<QMessageBox> m_consent;
    QPointer<QMessageBox> m_forget;
};
