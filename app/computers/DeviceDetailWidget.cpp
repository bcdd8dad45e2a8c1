/*
 * Presents a DeviceDetail as a form with a name field, folder rows and two destructive buttons.
 * Typing goes to setName() and Rename starts its action directly, while stopping and removing
 * first pass through confirm(). Results come back by one route: the model emits changed() and
 * redraw() copies its state into the widgets. No widget is updated from an action's answer
 * directly.
 */
#include "app/computers/DeviceDetailWidget.h"

#include "app/kit/Confirmation.h"
#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/PlainButton.h"
#include "app/kit/Problem.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

DeviceDetailWidget::DeviceDetailWidget(std::shared_ptr<VudiAPI> api, ChatList& list, Record initial,
                                       std::function<void()> dismiss,
                                       std::function<void(const QString&)> permissions,
                                       QWidget* parent)
    : QWidget(parent), m_detail(new DeviceDetail(std::move(api), list, std::move(initial),
                                                 std::move(dismiss), this)),
      m_permissions(std::move(permissions)), m_form(new QWidget), m_problem(new Problem),
      m_notice(FormLook::plain(QString())), m_state(FormLook::plain(QString())),
      m_name(new QLineEdit), m_rename(new QPushButton(QStringLiteral("Rename"))),
      m_folders(new QVBoxLayout), m_stop(new PlainButton(QString())),
      m_remove(new PlainButton(QString()))
{
    setObjectName(QStringLiteral("device"));
    auto* column = new QVBoxLayout(m_form);
    m_problem->setObjectName(QStringLiteral("device-problem"));
    column->addWidget(m_problem);
    m_notice->setObjectName(QStringLiteral("device-notice"));
    column->addWidget(m_notice);

    QBoxLayout* top = nullptr;
    column->addWidget(FormLook::section(QString(), top));
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("State"), m_state);
    m_name->setObjectName(QStringLiteral("device-name"));
    m_name->setText(m_detail->name());
    // textEdited fires for the user's typing and not for setText(), so the text redraw() writes
    // isn't sent back to the model. Each keystroke does reach redraw() through changed(), which is
    // how the Rename button follows the typing.
    connect(m_name, &QLineEdit::textEdited, m_detail, &DeviceDetail::setName);
    fields->addRow(QStringLiteral("Name"), m_name);
    top->addLayout(fields);
    m_rename->setObjectName(QStringLiteral("device-rename"));
    connect(m_rename, &QPushButton::clicked, this,
            [this] { m_detail->startAct(DeviceAction::rename(m_name->text())); });
    top->addWidget(m_rename, 0, Qt::AlignRight);

    QBoxLayout* folders = nullptr;
    column->addWidget(FormLook::section(QStringLiteral("Folders"), folders));
    folders->addLayout(m_folders);

    QBoxLayout* danger = nullptr;
    column->addWidget(FormLook::section(QString(), danger));
    // Both buttons were made without a text; redraw() gives them one that holds the computer's
    // name.
    for (QPushButton* button : {m_stop, m_remove})
        Look::makeDestructive(*button);
    m_stop->setObjectName(QStringLiteral("device-stop-all"));
    connect(m_stop, &QPushButton::clicked, this, [this] { confirm(DeviceAction::stopAll()); });
    danger->addWidget(m_stop);
    m_remove->setObjectName(QStringLiteral("device-remove"));
    connect(m_remove, &QPushButton::clicked, this, [this] { confirm(DeviceAction::remove()); });
    danger->addWidget(m_remove);
    danger->addWidget(RowLook::secondary(
        QStringLiteral("Removing signs the computer out at once. Nothing on it is deleted; run "
                       "velquarin login there to add it again."),
        0.85));
    column->addStretch(1);

    fillWith(this, scrolling(m_form));
    connect(m_detail, &DeviceDetail::changed, this, &DeviceDetailWidget::redraw);
    redraw();
}

void DeviceDetailWidget::redraw()
{
    // Disabling the form disables all the controls inside it, so no second action can be started
    // from the page while one runs.
    m_form->setEnabled(!m_detail->busy());
    m_problem->setText(m_detail->problem());
    m_notice->setText(m_detail->notice().value_or(QString()));
    m_notice->setVisible(m_detail->notice().has_value());
    const Record& current = m_detail->current();
    m_state->setText(current.flag(QStringLiteral("online")) ? QStringLiteral("Online")
                                                            : QStringLiteral("Offline"));
    // setText() would move the cursor to the end, so it is skipped when nothing differs. After
    // typing "Des" the model already holds "Des" and the field is left alone; after a rename the
    // name from the answer is written in.
    if (m_name->text() != m_detail->name())
        m_name->setText(m_detail->name());
    m_rename->setEnabled(m_detail->canRename());
    // QPushButton reads an ampersand in its text as a shortcut mark, which matters here because
    // the title contains a computer's name, such as "R&D".
    m_stop->setText(FormLook::asWritten(m_detail->stopTitle()));
    m_remove->setText(FormLook::asWritten(m_detail->removeTitle()));

    FormLook::clear(m_folders);
    // Fetched once, so the test for emptiness and the loop work on the same list.
    const QList<Record> folders = m_detail->folders();
    if (folders.isEmpty())
        m_folders->addWidget(RowLook::secondary(QStringLiteral("No registered folders."), 1.0));
    for (const Record& folder : folders) {
        QBoxLayout* lines = nullptr;
        const QString id = folder.text(QStringLiteral("id"));
        QPushButton* row = RowLook::rowButton(QStringLiteral("device-folder-") + id, lines);
        row->setMinimumHeight(32);
        auto* line = new QHBoxLayout;
        QLabel* name = FormLook::plain(folder.text(QStringLiteral("name")));
        // The labels lie over the row button and let the mouse through, so the whole row is
        // clickable.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(name, 1);
        QLabel* grants = RowLook::secondary(DeviceDetail::grants(folder), 1.0);
        grants->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(grants);
        lines->addLayout(line);
        // The id is captured by value, as the row outlives this loop.
        connect(row, &QPushButton::clicked, this, [this, id] { m_permissions(id); });
        m_folders->addWidget(row);
    }
}

void DeviceDetailWidget::confirm(const DeviceAction& action)
{
    // Must come before the title is built, because confirmTitle() reads the pending action: for
    // removing "Desk" it gives "Remove Desk?", and without this call it would ask about stopping.
    m_detail->ask(action);
    // Anything other than removing gets the stop texts, so a further kind of action would need its
    // own wording here.
    const bool removing = action == DeviceAction::remove();
    const Confirmation asked = confirmation(
        QStringLiteral("device-confirm"), m_detail->confirmTitle(),
        removing ? QStringLiteral("The computer is signed out at once and stops taking work from "
                                  "this account.")
                 : QStringLiteral("Every session of yours on it stops, and its waiting prompts "
                                  "are cancelled."),
        removing ? QStringLiteral("Remove") : QStringLiteral("Stop all"),
        QStringLiteral("device-confirmed"), this);
    // The action is copied because the box is still open when this method returns. The question is
    // cleared before the action starts, so it is no longer pending while the request runs.
    connect(asked.action, &QPushButton::clicked, m_detail, [this, action] {
        m_detail->ask(std::nullopt);
        m_detail->startAct(action);
    });
    // Turning the box down clears the pending question and sends nothing.
    connect(asked.box, &QMessageBox::rejected, m_detail, [this] { m_detail->ask(std::nullopt); });
    // open() returns at once, so the outcome arrives through the connections made above.
    asked.box->open();
}
