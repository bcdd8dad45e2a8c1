/*
 * Lets the user look through a session chat's changes or its files, chosen with two checkable
 * buttons above the listing. The constructor and setFiles() both go through rebuild(), which makes
 * a fresh navigation stack with one root listing. listing() gives its page a callback that calls
 * listing() again, so an entry opened deeper lands on the same stack.
 */
#include "app/computers/FileInspectorWidget.h"

#include "app/computers/VodaContentsWidget.h"
#include "app/kit/ButtonAccessible.h"
#include "app/kit/NavigationStack.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

FileInspectorWidget::FileInspectorWidget(std::shared_ptr<VudiAPI> api, Alerts& alerts, Record chat,
                                         std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), m_api(std::move(api)), m_alerts(alerts), m_chat(std::move(chat)),
      m_changesChoice(new QPushButton(QStringLiteral("Changes"))),
      m_filesChoice(new QPushButton(QStringLiteral("Files"))), m_content(new QVBoxLayout)
{
    setObjectName(QStringLiteral("review"));
    auto* picker = new QHBoxLayout;
    picker->setSpacing(0);
    auto* group = new QButtonGroup(this);
    for (QPushButton* choice : {m_changesChoice, m_filesChoice}) {
        choice->setCheckable(true);
        ButtonAccessible::expose(*choice, ButtonAccessible::Kind::panel);
        group->addButton(choice);
        picker->addWidget(choice, 1);
    }
    m_changesChoice->setObjectName(QStringLiteral("review-changes"));
    m_filesChoice->setObjectName(QStringLiteral("review-files"));
    m_changesChoice->setChecked(true);
    connect(m_changesChoice, &QPushButton::clicked, this, [this] { setFiles(false); });
    connect(m_filesChoice, &QPushButton::clicked, this, [this] { setFiles(true); });
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("review-done"));
    connect(done, &QPushButton::clicked, this, [dismiss] { dismiss(); });
    picker->addSpacing(12);
    picker->addWidget(done);

    auto* column = new QVBoxLayout(this);
    column->addLayout(picker);
    column->addLayout(m_content, 1);
    rebuild();
}

// The checks are set before the early return, so the buttons agree with m_files after either path.
// Picking the mode already shown keeps the stack and whatever was opened in it.
void FileInspectorWidget::setFiles(bool files)
{
    m_changesChoice->setChecked(!files);
    m_filesChoice->setChecked(files);
    if (files == m_files)
        return;
    m_files = files;
    rebuild();
}

void FileInspectorWidget::rebuild()
{
    // m_stack is null on the call from the constructor. Later the old stack is deleted only back
    // in the event loop, so a handler still running inside it can finish.
    if (m_stack)
        m_stack->deleteLater();
    m_stack = new NavigationStack;
    m_content->addWidget(m_stack);
    m_stack->push(listing(m_stack,
                          m_files ? VodaContents::Kind::Files : VodaContents::Kind::Changes,
                          QString()),
                  QStringLiteral("Review"));
}

QWidget* FileInspectorWidget::listing(NavigationStack* stack, VodaContents::Kind kind,
                                      const QString& path)
{
    // Keeps the callback from using a stack it has outlived: once the old stack is deleted the
    // pointer is null and nothing is pushed.
    const QPointer<NavigationStack> shown = stack;
    auto* contents =
        new VodaContents(m_api, m_alerts, m_chat.text(QStringLiteral("id")), kind, path);
    return new VodaContentsWidget(
        contents, [this, shown](VodaContents::Kind next, const QString& at, const QString& title) {
            if (shown)
                shown->push(listing(shown, next, at), title);
        });
}
