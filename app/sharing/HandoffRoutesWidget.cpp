/*
 * A hidden child widget that joins a HandoffRoutes to one window. It feeds sheet and phase changes
 * into setModal() and setActive(), supplies the callbacks that drive the view, and shows
 * question() as a message box. m_box marks the box whose answer still counts. It is cleared before
 * code closes a box or acts on a click, so the box's later signals are ignored.
 */
#include "app/sharing/HandoffRoutesWidget.h"

#include "app/conversation/ChatSheets.h"
#include "app/kit/BringForward.h"
#include "app/kit/PlainMessageBox.h"
#include "app/sharing/HandoffRoutes.h"
#include "app/sharing/SharingScreens.h"
#include "app/window/ClientView.h"
#include "app/workspace/OpenChat.h"
#include "app/workspace/Workspace.h"

#include <QMessageBox>
#include <QPushButton>

HandoffRoutesWidget::HandoffRoutesWidget(Handoff& handoff, ClientView& view, QWidget& window,
                                         ApplicationFront front)
    : QWidget(&window), m_view(view), m_window(window)
{
    setObjectName(QStringLiteral("handoff-routes"));
    hide();
    // The callbacks hold guarded pointers because the routes may call them after the view or the
    // window has been destroyed.
    const QPointer<ClientView> shown = &view;
    const QPointer<QWidget> drawn = &window;
    HandoffRoutes::Window driving{
        [shown](const Record& chat) {
            if (shown)
                shown->finish(chat);
        },
        [shown] {
            if (shown)
                shown->setSheet(Sheet(QStringLiteral("inbox")));
        },
        std::move(front),
        [drawn](const QString& activation) {
            if (drawn)
                bringForward(*drawn->window(), activation);
        },
    };
    m_routes =
        new HandoffRoutes(handoff, handoffRequest(view.workspace()), std::move(driving), {}, this);
    const auto modal = [this] {
        // Several sources can change the answer, so the view is asked afresh each time instead of
        // reading it from the signal.
        m_routes->setModal(m_view.modal());
    };
    connect(&view, &ClientView::sheetChanged, this, modal);
    connect(&view.sheets(), &ChatSheets::changed, this, modal);
    connect(&view.workspace().openChat(), &OpenChat::changed, this, modal);
    connect(&view, &ClientView::phaseChanged, this,
            [this] { m_routes->setActive(m_view.phase() == ClientView::Phase::active); });
    connect(m_routes, &HandoffRoutes::questionChanged, this, &HandoffRoutesWidget::showQuestion);
    // Comes after the connections, because start() already emits questionChanged().
    m_routes->start(view.phase() == ClientView::Phase::active, view.modal());
    showQuestion();
}

QMessageBox* HandoffRoutesWidget::questionBox() const
{
    return m_box.data();
}

void HandoffRoutesWidget::showQuestion()
{
    const std::optional<HandoffRoutes::Stuck> question = m_routes->question();
    if (!question) {
        // Covered by a sheet or answered: the box goes without answering for the person.
        if (QMessageBox* box = m_box.data()) {
            // Cleared before close(), which leads to finished(). With m_box still set, that
            // handler would call dismiss() and lose a question that a sheet merely hides.
            m_box.clear();
            box->close();
        }
        return;
    }
    // The box in view can stay as it is: ask() accepts no second question while one is up.
    if (m_box)
        return;
    auto* box = new QMessageBox(&m_window);
    box->setObjectName(QStringLiteral("shared-item-question"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(question->title);
    box->setText(question->title);
    box->setInformativeText(question->message);
    makePlain(*box);
    // One role for the first two keeps them in this order whatever the desktop's button
    // order: a destructive role would put "Discard" first on some. Return keeps the item.
    QPushButton* add = box->addButton(QStringLiteral("Add to a new chat"), QMessageBox::ActionRole);
    add->setObjectName(QStringLiteral("shared-item-add"));
    QPushButton* discard = box->addButton(QStringLiteral("Discard"), QMessageBox::ActionRole);
    discard->setObjectName(QStringLiteral("shared-item-discard"));
    QPushButton* later = box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    later->setObjectName(QStringLiteral("shared-item-later"));
    box->setDefaultButton(add);
    // Escape therefore acts as "Later" and postpones the drop.
    box->setEscapeButton(later);
    m_box = box;
    connect(box, &QMessageBox::buttonClicked, this, [this, box, add, discard, later](auto* button) {
        if (m_box != box)
            return;
        // Cleared before the answer is passed on, for two reasons. The answer clears the question,
        // so showQuestion() runs inside the call and must not find this box. The finished() that
        // follows the click must not add a dismiss().
        m_box.clear();
        if (button == add)
            m_routes->assign();
        else if (button == discard)
            m_routes->discard();
        else if (button == later)
            m_routes->postpone();
    });
    connect(box, &QDialog::finished, this, [this, box] {
        // Still set only if no button was handled and the code did not close the box. The question
        // is then dismissed and the drop stays in the share box.
        if (m_box == box) {
            m_box.clear();
            m_routes->dismiss();
        }
    });
    // Returns at once, unlike exec(), so the answer arrives through the two handlers above.
    box->open();
}
