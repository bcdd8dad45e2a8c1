/*
 * Shows one VodaContents and rebuilds its whole content on each changed(). redraw() picks a
 * failure panel, a loading line or the view for the listing's kind, and the builder functions turn
 * the answer into widgets with the help of VodaListing. Clicks on entries and changed files go out
 * through the open callback, while retry and paging go back to the VodaContents, whose next
 * changed() draws the result.
 */
#include "app/computers/VodaContentsWidget.h"

#include "app/computers/VodaListing.h"
#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/PaletteFollower.h"
#include "app/kit/PlainButton.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/Symbol.h"
#include "app/kit/Tone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

QPlainTextEdit* verbatim(QWidget* parent = nullptr)
{
    auto* text = new MultiLineField(parent);
    text->setReadOnly(true);
    // Long lines scroll sideways, so each line of a file or diff stays on one row.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Must follow setReadOnly(), which sets interaction flags of its own. Keyboard selection lets
    // the text be copied without a mouse.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFont(Look::monospace(text->font(), 0.85));
    return text;
}

} // namespace

VodaContentsWidget::VodaContentsWidget(VodaContents* contents, Open open, QWidget* parent)
    : QWidget(parent), m_contents(contents), m_open(std::move(open)), m_body(new QVBoxLayout(this))
{
    // The widget takes ownership, so the listing ends with it, and a fetch still waiting then
    // finds its object gone.
    m_contents->setParent(this);
    setObjectName(QStringLiteral("voda-contents"));
    m_body->setContentsMargins(0, 0, 0, 0);
    // Connected before load(), whose progress and result are announced only through changed().
    connect(m_contents, &VodaContents::changed, this, &VodaContentsWidget::redraw);
    redraw();
    m_contents->load();
}

void VodaContentsWidget::redraw()
{
    FormLook::clear(m_body);
    QWidget* shown = nullptr;
    // fetch() clears both results when it starts and sets one at the end, so having neither means
    // that a load is pending.
    if (m_contents->failure()) {
        shown = failure();
    } else if (const std::optional<Record>& answer = m_contents->response()) {
        switch (m_contents->kind()) {
        case VodaContents::Kind::Changes:
            shown = changes(answer->object(QStringLiteral("changes")));
            break;
        case VodaContents::Kind::Diff:
            shown = diff(*answer);
            break;
        case VodaContents::Kind::Files:
            // One kind serves folders and files alike; the answer tells which it is, and whatever
            // is not "dir" is drawn as a file.
            shown = answer->text(QStringLiteral("kind")) == QLatin1String("dir") ? folder(*answer)
                                                                                 : file(*answer);
            break;
        }
    } else {
        shown = RowLook::secondary(QStringLiteral("Loading\u2026"), 1.0);
        shown->setObjectName(QStringLiteral("voda-loading"));
    }
    // A new Kind needs a case of its own above, or `shown` would still be null here.
    m_body->addWidget(shown, 1);
}

QWidget* VodaContentsWidget::failure()
{
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    QLabel* text = FormLook::plain(*m_contents->failure());
    text->setObjectName(QStringLiteral("voda-failure"));
    column->addWidget(text);
    auto* retry = new QPushButton(QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("voda-retry"));
    // The page number survives a failure, so a retry on the third page of a diff asks for the
    // third page again.
    connect(retry, &QPushButton::clicked, m_contents, &VodaContents::retry);
    column->addWidget(retry, 0, Qt::AlignLeft);
    column->addStretch(1);
    return panel;
}

QWidget* VodaContentsWidget::folder(const Record& answer)
{
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("voda-folder"));
    auto* column = new QVBoxLayout(list);
    const QList<VodaListing::Entry> entries = VodaListing::entries(m_contents->path(), answer);
    if (entries.isEmpty())
        column->addWidget(RowLook::secondary(QStringLiteral("Empty folder"), 1.0));
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const VodaListing::Entry entry = entries.at(index);
        const bool isFolder = entry.type == QLatin1String("dir");
        auto* row = new PlainButton(entry.name);
        // Entries that open get a folder or document icon. Others get the link icon, and their row
        // is disabled below.
        row->setIcon(symbol(entry.opens()
                                ? (isFolder ? QStringLiteral("folder") : QStringLiteral("doc"))
                                : QStringLiteral("link")));
        row->setObjectName(QStringLiteral("voda-entry-") + QString::number(index));
        row->setFlat(true);
        row->setStyleSheet(QStringLiteral("text-align: left; padding: 3px 6px;"));
        row->setEnabled(entry.opens());
        // The entry is captured by value because it ends with this pass of the loop. Folders and
        // files are both opened as Files, and the next answer decides how they are drawn.
        connect(row, &QPushButton::clicked, this,
                [this, entry] { m_open(VodaContents::Kind::Files, entry.path, entry.name); });
        column->addWidget(row);
    }
    // The server may send only part of a folder; a "more" of 50 adds "50 more entries omitted"
    // below the rows.
    if (const std::optional<QString> more = VodaListing::omitted(answer, QStringLiteral("entries")))
        column->addWidget(RowLook::secondary(*more, 1.0));
    column->addStretch(1);
    return scrolling(list);
}

QWidget* VodaContentsWidget::file(const Record& answer)
{
    // Handled before the content is read: binary and linked files get a notice in place of the
    // text.
    if (answer.flag(QStringLiteral("binary")) || answer.flag(QStringLiteral("linked"))) {
        QLabel* unavailable =
            FormLook::plain(QStringLiteral("A text preview is unavailable for this file."));
        unavailable->setObjectName(QStringLiteral("voda-no-preview"));
        unavailable->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        return unavailable;
    }
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    // Truncated content is still shown, with this line above it as the warning.
    if (answer.flag(QStringLiteral("truncated")))
        column->addWidget(RowLook::secondary(QStringLiteral("Partial file"), 1.0));
    QPlainTextEdit* content = verbatim();
    content->setObjectName(QStringLiteral("voda-file"));
    content->setPlainText(answer.text(QStringLiteral("content")));
    column->addWidget(content, 1);
    return panel;
}

QWidget* VodaContentsWidget::changes(const Record& changes)
{
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("voda-changes"));
    auto* column = new QVBoxLayout(list);
    // The status does not replace the list: with partial coverage, both the warning and the files
    // received are shown.
    if (const std::optional<QString> status = VodaListing::changesStatus(changes)) {
        QLabel* line = RowLook::secondary(*status, 1.0);
        line->setObjectName(QStringLiteral("voda-changes-status"));
        column->addWidget(line);
    }
    const QList<VodaListing::Changed> files = VodaListing::changed(changes);
    for (qsizetype index = 0; index < files.size(); ++index) {
        const VodaListing::Changed file = files.at(index);
        QBoxLayout* lines = nullptr;
        // rowButton() sets `lines` to the layout inside the button, where the two labels go.
        QPushButton* row =
            RowLook::rowButton(QStringLiteral("voda-change-") + QString::number(index), lines);
        QLabel* path = FormLook::plain(file.path);
        path->setFont(Look::monospace(path->font(), 0.95));
        // The labels lie on top of the button; letting mouse events through makes a click on the
        // text count as a click on the row.
        path->setAttribute(Qt::WA_TransparentForMouseEvents);
        lines->addWidget(path);
        QLabel* change = RowLook::secondary(file.change, 1.0);
        change->setAttribute(Qt::WA_TransparentForMouseEvents);
        lines->addWidget(change);
        // The path serves as the title too, since a changed file has no separate name.
        connect(row, &QPushButton::clicked, this,
                [this, file] { m_open(VodaContents::Kind::Diff, file.path, file.path); });
        column->addWidget(row);
    }
    if (const std::optional<QString> more = VodaListing::omitted(changes, QStringLiteral("files")))
        column->addWidget(RowLook::secondary(*more, 1.0));
    column->addStretch(1);
    return scrolling(list);
}

QWidget* VodaContentsWidget::diff(const Record& answer)
{
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    const QStringList lines = VodaListing::diffLines(answer);
    if (lines.isEmpty()) {
        QLabel* none = FormLook::plain(QStringLiteral("No text diff available for this file."));
        none->setObjectName(QStringLiteral("voda-no-diff"));
        column->addWidget(none);
    }
    QPlainTextEdit* text = verbatim();
    text->setObjectName(QStringLiteral("voda-diff"));
    // Written again in the colours of the scheme it is shown in.
    followPalette(*text, [text, lines] {
        // This runs again when the palette changes, so the old text has to go first or the diff
        // would appear twice.
        text->clear();
        QTextCursor cursor(text->document());
        const QPalette palette = text->palette();
        for (qsizetype index = 0; index < lines.size(); ++index) {
            const QString& line = lines.at(index);
            QTextCharFormat format;
            // The first character decides the colour. A hunk header starts with "@@" and therefore
            // keeps the normal text colour, although it contains a plus sign.
            format.setForeground(
                line.startsWith(QLatin1Char('+'))   ? toneColor(Tone::success, palette)
                : line.startsWith(QLatin1Char('-')) ? toneColor(Tone::failure, palette)
                                                    : palette.color(QPalette::Text));
            // A cleared document already has one block, so three lines need only two new ones; a
            // block before the first line would leave an empty row on top.
            if (index > 0)
                cursor.insertBlock();
            cursor.insertText(line, format);
        }
    });
    // An empty diff keeps the text field but hides it, leaving the notice above.
    text->setVisible(!lines.isEmpty());
    column->addWidget(text, 1);

    const qint64 pages = VodaListing::pages(answer);
    // With 0 or 1 pages there is nowhere to go, so no pager is built.
    if (pages >= 2) {
        // Pages count from 0 inside and from 1 on screen. On page 2 of 3 pages the label reads "3
        // / 3", and Next is disabled because 2 + 1 is not below 3.
        const int page = m_contents->page();
        auto* pager = new QHBoxLayout;
        auto* previous = new QPushButton(QStringLiteral("Previous"));
        previous->setObjectName(QStringLiteral("voda-previous"));
        previous->setEnabled(page > 0);
        // The captured page cannot go stale: setPage() starts a load, and its changed() replaces
        // these buttons.
        connect(previous, &QPushButton::clicked, m_contents,
                [this, page] { m_contents->setPage(page - 1); });
        QLabel* position = FormLook::plain(QString::number(page + 1) + QStringLiteral(" / ") +
                                           QString::number(pages));
        position->setObjectName(QStringLiteral("voda-page"));
        auto* next = new QPushButton(QStringLiteral("Next"));
        next->setObjectName(QStringLiteral("voda-next"));
        next->setEnabled(page + 1 < pages);
        connect(next, &QPushButton::clicked, m_contents,
                [this, page] { m_contents->setPage(page + 1); });
        pager->addWidget(previous);
        pager->addStretch(1);
        pager->addWidget(position);
        pager->addStretch(1);
        pager->addWidget(next);
        column->addLayout(pager);
    }
    return panel;
}
