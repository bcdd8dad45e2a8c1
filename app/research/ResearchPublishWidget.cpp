/*
 * Draws a folder listing and the list of chosen files from a ResearchPublish that it owns as a
 * child object. The constructor builds the fixed frame once; redraw() then empties and refills the
 * two inner columns when the model emits changed(). Clicks call open(), toggle() or startPublish()
 * on the model and draw nothing themselves, so the screen follows only when the model signals
 * again.
 */
#include "app/research/ResearchPublishWidget.h"

#include "app/kit/Composed.h"
#include "app/kit/FormLook.h"
#include "app/kit/FormPage.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SectionBox.h"
#include "app/kit/Symbol.h"
#include "app/research/ResearchLook.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using RowLook::passive;

QLabel* icon(const QString& name)
{
    auto* label = new QLabel;
    showSymbol(*label, name, 16);
    return passive(label);
}

} // namespace

ResearchPublishWidget::ResearchPublishWidget(std::shared_ptr<VudiAPI> api, Record run,
                                             QString project, ResearchPublish::Done done,
                                             std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent),
      m_page(new ResearchPublish(std::move(api), std::move(run), std::move(project),
                                 std::move(done), std::move(dismiss), this)),
      m_form(new QWidget)
{
    setObjectName(QStringLiteral("research-publish-page"));
    QBoxLayout* column = nullptr;
    QWidget* page = formPage(m_page->activity(), m_form, column, FormHeight::fitted);
    QBoxLayout* folderRows = nullptr;
    m_folder = ResearchLook::section(QString(), folderRows);
    m_folder->setObjectName(QStringLiteral("research-folder"));
    m_entries = new QVBoxLayout;
    m_entries->setContentsMargins(0, 0, 0, 0);
    folderRows->addLayout(m_entries);
    // The footer is read once here and redraw() does not refresh it, unlike the header.
    m_footer = ResearchLook::caption(m_page->footer());
    folderRows->addWidget(m_footer);
    column->addWidget(m_folder);
    m_selected = new QVBoxLayout;
    m_selected->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_selected);
    fillWith(this, page);
    connect(m_page, &ResearchPublish::changed, this, &ResearchPublishWidget::redraw);
    // Nothing has been signalled yet, so the first drawing is asked for directly.
    redraw();
}

void ResearchPublishWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // On the first showing this is the model's starting folder, "outputs"; later it is wherever
    // the person had gone, so hiding and showing the page keeps the place and only refreshes the
    // entries.
    m_page->open(m_page->folder());
}

void ResearchPublishWidget::redraw()
{
    m_form->setEnabled(!m_page->busy());
    m_folder->setHeader(m_page->header());
    // Only the entries are cleared. The box and its footer lie outside m_entries and stay in
    // place.
    ResearchLook::clear(m_entries);
    // An empty path is the top of the workspace, which has no parent to go to. From "outputs" the
    // link leads to that top.
    if (!m_page->folder().isEmpty()) {
        QPushButton* up =
            ResearchLook::link(QStringLiteral("Parent folder"), QStringLiteral("research-parent"),
                               QStringLiteral("arrow.up.circle.fill"));
        connect(up, &QPushButton::clicked, this, [this] { m_page->open(m_page->parentFolder()); });
        m_entries->addWidget(up);
    }
    if (m_page->showsEmpty()) {
        QLabel* empty = ResearchLook::secondary(QStringLiteral("This folder is empty."));
        empty->setObjectName(QStringLiteral("research-folder-empty"));
        m_entries->addWidget(empty);
    }
    // An entry that is neither a folder nor a file yields no row and is passed over.
    for (const Record& entry : m_page->entries())
        if (QWidget* row = entryRow(entry))
            m_entries->addWidget(row);

    ResearchLook::clear(m_selected);
    // m_selected has already been cleared, so taking out the last chosen file also removes the box
    // and the publish button.
    if (m_page->chosen().isEmpty())
        return;
    QBoxLayout* rows = nullptr;
    QGroupBox* box = ResearchLook::section(QStringLiteral("Selected"), rows);
    box->setObjectName(QStringLiteral("research-selected"));
    for (const QString& path : m_page->chosen())
        rows->addWidget(ResearchLook::plain(path));
    auto* publish = new QPushButton(QStringLiteral("Publish to project"));
    publish->setObjectName(QStringLiteral("research-publish-send"));
    connect(publish, &QPushButton::clicked, m_page, &ResearchPublish::startPublish);
    rows->addWidget(publish, 0, Qt::AlignLeft);
    m_selected->addWidget(box);
}

// Builds the button for one entry: a folder opens its path, a file toggles its place in the
// choice, and another type gives null.
QWidget* ResearchPublishWidget::entryRow(const Record& entry)
{
    const QString type = entry.text(QStringLiteral("type"));
    const QString path = entry.text(QStringLiteral("path"));
    const QString name = entry.text(QStringLiteral("name"));
    QBoxLayout* rows = nullptr;
    if (type == QLatin1String("dir")) {
        QPushButton* button = RowLook::rowButton(QStringLiteral("research-entry-") + path, rows);
        button->setMinimumHeight(0);
        auto* line = new QHBoxLayout;
        line->addWidget(icon(QStringLiteral("folder")));
        line->addWidget(passive(ResearchLook::plain(name)), 1);
        rows->addLayout(line);
        // The path is captured by value because the click comes after this call, when a new
        // listing may have replaced the entries that `entry` refers to.
        connect(button, &QPushButton::clicked, this, [this, path] { m_page->open(path); });
        return button;
    }
    if (type != QLatin1String("file"))
        return nullptr;
    QPushButton* button = RowLook::rowButton(QStringLiteral("research-entry-") + path, rows);
    button->setMinimumHeight(0);
    const bool chosen = m_page->isChosen(entry);
    auto* line = new QHBoxLayout;
    line->addWidget(
        icon(chosen ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle")));
    // The fallback of 0 serves the label alone; canToggle() gets the entry itself and still sees
    // that the size is missing. In an English locale 1536 reads "1.50 KiB".
    const qint64 size = entry.number(QStringLiteral("size")).value_or(0);
    line->addWidget(
        passive(ResearchLook::plain(
            composed(QStringLiteral("%1 \u00b7 %2"), {name, QLocale().formattedDataSize(size)}))),
        1);
    rows->addLayout(line);
    // Once 10 files are chosen, the other files' rows are disabled while the chosen ones stay
    // clickable, so there is a way to make room again.
    button->setEnabled(m_page->canToggle(entry));
    connect(button, &QPushButton::clicked, this, [this, entry] { m_page->toggle(entry); });
    return button;
}
