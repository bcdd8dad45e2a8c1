/*
 * Keeps widgets in step with the view: each view signal has one slot, which reads the view's
 * current value and opens, updates or closes what stands for it. The face is a child in the form,
 * while the alert and the two questions are message boxes opened without blocking. Their answers
 * come back through QDialog::finished into the view, which clears its value and signals again, so
 * a slot can run while its own box is closing.
 */
#include "app/thismac/ThisMacViewWidget.h"

#include "app/kit/Confirmation.h"
#include "app/kit/PlainMessageBox.h"
#include "app/kit/ScrollingPage.h"
#include "app/thismac/ThisMac.h"
#include "app/thismac/ThisMacHostingWidget.h"
#include "app/thismac/ThisMacSignInWidget.h"
#include "app/thismac/ThisMacView.h"
#include "client/async/TaskSlot.h"

#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

ThisMacViewWidget::ThisMacViewWidget(ThisMacView& view, QWidget* parent)
    : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("this-mac-view"));
    auto* page = new QWidget;
    m_form = new QVBoxLayout(page);
    m_form->setContentsMargins(20, 16, 20, 20);
    // The stretch stays last; faces are inserted at index 0 above it and so keep to the top.
    m_form->addStretch(1);
    fillWith(this, scrolling(page));
    connect(&view, &ThisMacView::changed, this, &ThisMacViewWidget::showFace);
    connect(&view, &ThisMacView::errorChanged, this, &ThisMacViewWidget::showError);
    connect(&view, &ThisMacView::consentChanged, this, &ThisMacViewWidget::showConsent);
    connect(&view, &ThisMacView::forgettingChanged, this, &ThisMacViewWidget::showForget);
    // The signals report changes only, so the face and error the view already has are fetched once
    // here.
    showFace();
    showError();
}

void ThisMacViewWidget::showFace()
{
    const ThisMacView::Face face = m_view.face();
    // The face value is compared as well as the widget, since one sign-in widget class serves
    // several faces. An unchanged face is refreshed in place, which keeps what is being typed in
    // it.
    if (m_face && m_shownFace == int(face)) {
        if (auto* signIn = qobject_cast<ThisMacSignInWidget*>(m_face))
            signIn->refresh();
        else if (auto* hosting = qobject_cast<ThisMacHostingWidget*>(m_face))
            hosting->refresh();
        return;
    }
    if (m_face) {
        // Hidden at once so the old face does not show beside the new one, but deleted later,
        // because this slot can run from a signal of a button inside the old face.
        m_face->hide();
        m_face->deleteLater();
    }
    if (face == ThisMacView::Face::hosting)
        m_face = new ThisMacHostingWidget(m_view, m_form->parentWidget());
    else
        m_face = new ThisMacSignInWidget(m_view, face, m_form->parentWidget());
    m_shownFace = int(face);
    m_form->insertWidget(0, m_face);
    m_face->show();
}

void ThisMacViewWidget::showError()
{
    const std::optional<QString>& error = m_view.mac().error();
    // The error was cleared, perhaps by dismissing this very alert; the QPointer turns null once
    // the box has deleted itself.
    if (!error) {
        if (m_error)
            m_error->close();
        return;
    }
    if (!m_error) {
        m_error = new QMessageBox(this);
        m_error->setObjectName(QStringLiteral("this-mac-error"));
        m_error->setAttribute(Qt::WA_DeleteOnClose);
        m_error->setIcon(QMessageBox::Warning);
        m_error->setWindowTitle(QStringLiteral("This Computer"));
        m_error->setText(QStringLiteral("This Computer"));
        QPushButton* ok = m_error->addButton(QMessageBox::Ok);
        ok->setObjectName(QStringLiteral("this-mac-error-ok"));
        // "OK" and any other way of closing the alert clear the error.
        connect(m_error, &QDialog::finished, &m_view, &ThisMacView::dismissError);
    }
    // An alert already open is reused: a newer error replaces its text instead of stacking a
    // second box.
    m_error->setInformativeText(*error);
    makePlain(*m_error);
    m_error->open();
}

void ThisMacViewWidget::showConsent()
{
    if (!m_view.consent()) {
        if (m_consent)
            m_consent->close();
        return;
    }
    if (m_consent)
        m_consent->close();
    auto* box = new QMessageBox(this);
    m_consent = box;
    box->setObjectName(QStringLiteral("grant-consent"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("This Computer"));
    box->setText(m_view.consentTitle());
    box->setInformativeText(m_view.consentMessage());
    makePlain(*box);
    QPushButton* turnOn = box->addButton(QStringLiteral("Turn on"), QMessageBox::AcceptRole);
    turnOn->setObjectName(QStringLiteral("grant-turn-on"));
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    cancel->setObjectName(QStringLiteral("grant-cancel"));
    // Enter and Escape both lead to Cancel by default, so turning a grant on takes a deliberate
    // choice of its button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Closing the box in any way other than "Turn on" counts as a no.
    connect(box, &QDialog::finished, this, [this, box, turnOn] {
        if (box->clickedButton() == turnOn)
            runDetached(m_view.turnOn(), QStringLiteral("Turning a grant on"));
        else
            m_view.closeConsent();
    });
    box->open();
}

void ThisMacViewWidget::showForget()
{
    if (!m_view.forgetting()) {
        if (m_forget)
            m_forget->close();
        return;
    }
    if (m_forget)
        m_forget->close();
    const Confirmation asked =
        confirmation(QStringLiteral("forget-folder"), m_view.forgetTitle(), m_view.forgetMessage(),
                     QStringLiteral("Stop its work and forget it"),
                     QStringLiteral("forget-folder-confirm"), this);
    m_forget = asked.box;
    makePlain(*asked.box);
    QMessageBox* box = asked.box;
    QPushButton* action = asked.action;
    // The box is the sender of this signal, so the captured pointer to it is valid while the
    // lambda runs.
    connect(box, &QDialog::finished, this, [this, box, action] {
        if (box->clickedButton() == action)
            runDetached(m_view.forget(), QStringLiteral("Forgetting a folder"));
        else
            m_view.closeForget();
    });
    box->open();
}
