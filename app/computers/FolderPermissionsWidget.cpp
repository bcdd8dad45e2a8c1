/*
 * Draws one folder's section from its FolderPermissions and turns clicks into calls on it. The
 * constructor builds the fixed frame, and redraw() fills in the grants and project rows anew
 * whenever changed() is emitted. Input goes the other way: a picker calls choose() and a "Turn
 * off" button opens a question, and a confirmed question ends in startSend(). The outcome comes
 * back through changed(), so the rows are not edited in place.
 */
#include "app/computers/FolderPermissionsWidget.h"

#include "app/kit/Confirmation.h"
#include "app/kit/FormLook.h"
#include "app/kit/LabelFor.h"
#include "app/kit/Look.h"
#include "app/kit/Problem.h"
#include "app/kit/RowLook.h"
#include "app/kit/SectionBox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

FolderPermissionsWidget::FolderPermissionsWidget(FolderPermissions* permissions, QWidget* parent)
    : QWidget(parent), m_permissions(permissions), m_group(new SectionBox(QString())),
      m_body(new QWidget), m_problem(new Problem), m_path(RowLook::secondary(QString())),
      m_grants(new QVBoxLayout), m_rows(new QVBoxLayout)
{
    // Ties the lifetime of the state object to this widget, so m_permissions stays valid as long
    // as the section exists.
    m_permissions->setParent(this);
    setObjectName(QStringLiteral("folder-permissions-") +
                  m_permissions->folder().text(QStringLiteral("id")));
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_problem);
    column->addWidget(m_path);
    m_grants->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_grants);
    column->addLayout(m_rows);
    auto* inGroup = new QVBoxLayout(m_group);
    inGroup->addWidget(m_body);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_group);
    // Connected before the first load starts, so its outcome reaches redraw(). The direct redraw()
    // fills the section meanwhile, with the loading text in place of the projects.
    connect(m_permissions, &FolderPermissions::changed, this, &FolderPermissionsWidget::redraw);
    redraw();
    m_permissions->reload();
}

// Builds the row for one grant. The action matters only while the grant is on; a grant that is off
// gets a text instead of a button, since this section has no way to turn it on.
QWidget* FolderPermissionsWidget::grantRow(const QString& title, bool on,
                                           const FolderAction& action)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(FormLook::plain(title), 1);
    if (!on) {
        QLabel* off = RowLook::secondary(QStringLiteral("Off \u00B7 turned on at the computer"));
        off->setWordWrap(false);
        line->addWidget(off);
        return row;
    }
    auto* turnOff = new QPushButton(QStringLiteral("Turn off"));
    turnOff->setObjectName(QStringLiteral("turn-off-") + title);
    Look::makeDestructive(*turnOff);
    // The action is captured by value because the click comes long after the caller's argument may
    // be gone.
    connect(turnOff, &QPushButton::clicked, this, [this, action] { confirmTurnOff(action); });
    line->addWidget(turnOff);
    return row;
}

void FolderPermissionsWidget::redraw()
{
    const Record& folder = m_permissions->folder();
    m_group->setHeader(FolderPermissions::headerPattern(), m_permissions->headerNames());
    m_path->setText(folder.text(QStringLiteral("displayPath")));
    FormLook::clear(m_grants);
    m_grants->addWidget(grantRow(QStringLiteral("App control"),
                                 folder.flag(QStringLiteral("appControl")),
                                 FolderAction::turnOffAppControl()));
    m_grants->addWidget(grantRow(QStringLiteral("Tavro"),
                                 folder.flag(QStringLiteral("tavroDelegation")),
                                 FolderAction::turnOffTavro()));
    // Disabling the whole body while a change is being sent stops a second one from being started
    // from the pickers or buttons.
    m_body->setEnabled(!m_permissions->busy());
    m_problem->setText(m_permissions->problem());
    FormLook::clear(m_rows);
    const std::optional<QList<Record>>& projects = m_permissions->projects();
    // No list yet means that no load has succeeded. The loading text is shown only without a
    // problem, because after a failure the problem line already tells the state. An empty list is
    // a loaded answer and gets its own text below.
    if (!projects) {
        if (!m_permissions->problem())
            m_rows->addWidget(RowLook::secondary(QStringLiteral("Loading\u2026")));
        return;
    }
    if (projects->isEmpty())
        m_rows->addWidget(
            RowLook::secondary(QStringLiteral("No projects you can choose for."), 1.0));
    // Rows of their own rather than a form: a project's name wraps to as many lines as it needs.
    auto* pickers = new QWidget;
    auto* form = new QVBoxLayout(pickers);
    form->setContentsMargins(0, 0, 0, 0);
    for (qsizetype index = 0; index < projects->size(); ++index) {
        const Record row = projects->at(index);
        auto* picker = FormLook::picker();
        picker->setObjectName(QStringLiteral("policy-") + QString::number(index));
        {
            const QSignalBlocker quiet(picker);
            for (const QString& policy : FolderPermissions::policies())
                picker->addItem(FolderPermissions::label(policy), policy);
            // findData() gives -1 for a policy that is not among those offered, which leaves the
            // picker without a selection instead of showing a wrong one.
            picker->setCurrentIndex(picker->findData(FolderPermissions::policyOf(row)));
        }
        // activated is emitted for the user's choice and not for setCurrentIndex(), so redrawing
        // cannot send a policy.
        connect(picker, &QComboBox::activated, this, [this, picker, row](int chosen) {
            // Read before choose(), which can emit changed() and so make redraw() clear the rows
            // this picker belongs to.
            const QString policy = picker->itemData(chosen).toString();
            m_permissions->choose(row, policy);
            // choose() fills allow() synchronously when "allow" was picked and needs confirming,
            // so it can be tested right after the call.
            if (m_permissions->allow())
                confirmAllow(*m_permissions->allow());
        });
        auto* line = new QHBoxLayout;
        QLabel* project = FormLook::plain(row.text(QStringLiteral("name")));
        line->addWidget(project, 1);
        line->addWidget(picker);
        labelFor(*project, *picker);
        form->addLayout(line);
    }
    m_rows->addWidget(pickers);
}

void FolderPermissionsWidget::confirmTurnOff(const FolderAction& action)
{
    // The question is stored first because turnOffTitle() builds its text from it.
    m_permissions->askTurnOff(action);
    const bool appControl = action == FolderAction::turnOffAppControl();
    const Confirmation asked = confirmation(
        QStringLiteral("turn-off-confirm"), m_permissions->turnOffTitle(),
        appControl ? QStringLiteral("Chats in this folder can no longer be started or steered "
                                    "from the web or the apps. Turning it on again is asked on "
                                    "the computer.")
                   : QStringLiteral("Tavro stops working in this folder at once. Turning it on "
                                    "again is asked on the computer."),
        QStringLiteral("Turn off"), QStringLiteral("turn-off-confirmed"), this);
    // The lambda holds its own copy of the action, so clearing the stored question before sending
    // loses nothing. With m_permissions as context, the connection ends together with it.
    connect(asked.action, &QPushButton::clicked, m_permissions, [this, action] {
        m_permissions->askTurnOff(std::nullopt);
        m_permissions->startSend(action);
    });
    connect(asked.box, &QMessageBox::rejected, m_permissions,
            [this] { m_permissions->askTurnOff(std::nullopt); });
    // open() returns at once; the answer arrives later through the signals connected above.
    asked.box->open();
}

void FolderPermissionsWidget::confirmAllow(const Record& row)
{
    QMessageBox* box = questionBox(
        QStringLiteral("allow-confirm"), m_permissions->allowTitle(),
        QStringLiteral("Tavro may send this project\u2019s instructions, answers and files to this "
                       "folder for future tasks without asking each time. You can change it back "
                       "to Ask or Block here."),
        this);
    QPushButton* allow = box->addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
    allow->setObjectName(QStringLiteral("allow-confirmed"));
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    // Cancel is both the default and the escape button, so Enter in a freshly opened box and
    // Escape leave the policy as it was.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // row refers into the stored question when called from the picker, and askAllow(std::nullopt)
    // empties that. The copy in the lambda keeps the project to send, also if the finished handler
    // clears the question first.
    connect(allow, &QPushButton::clicked, m_permissions, [this, row] {
        m_permissions->askAllow(std::nullopt);
        m_permissions->startSend(FolderAction::project(row, QStringLiteral("allow")));
    });
    // Runs whichever button closed the box. The question is cleared only if still stored, so that
    // changed() is not emitted a second time for nothing.
    connect(box, &QMessageBox::finished, m_permissions, [this] {
        if (m_permissions->allow())
            m_permissions->askAllow(std::nullopt);
        // A cancelled "allow" leaves the picker on the stored choice.
        redraw();
    });
    box->open();
}
