/*
 * Keeps the opened document beside the text being edited, and moves between them by opening,
 * saving and discarding. open() replaces both, save() sends copies of both through m_activity and
 * then replaces only the document, and discard() puts the document's text back. A save refused
 * with "conflict" sets m_conflict, after which the person can copy the text, reload or keep
 * editing. The screen follows through changed().
 */
#include "app/library/TextFileEditor.h"

#include "app/kit/ErrorText.h"
#include "app/kit/ScreenActivity.h"
#include "client/api/VudiError.h"
#include "client/documents/TextDocumentRequests.h"

#include <QPointer>

TextFileEditor::TextFileEditor(TextEditorRequest request, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_activity(new ScreenActivity(this))
{
    connect(m_activity, &ScreenActivity::busyChanged, this, &TextFileEditor::changed);
    connect(m_activity, &ScreenActivity::problemChanged, this, &TextFileEditor::changed);
}

QString TextFileEditor::title() const
{
    if (!m_document)
        return QStringLiteral("Text file");
    return (dirty() ? QStringLiteral("• ") : QString()) + m_document->name();
}

bool TextFileEditor::canSave() const
{
    return dirty() && !m_activity->busy();
}

std::optional<QString> TextFileEditor::problemLine() const
{
    // The conflict is shown by its own state, so the same failure isn't also given as a problem
    // line.
    if (m_conflict)
        return std::nullopt;
    return m_activity->problem();
}

QString TextFileEditor::discardQuestion() const
{
    const QString name = m_document ? m_document->name() : QStringLiteral("this file");
    return QStringLiteral("Discard your changes to ") + name + QStringLiteral("?");
}

void TextFileEditor::appear()
{
    if (!m_document)
        open();
}

void TextFileEditor::open()
{
    [[maybe_unused]] const QCoro::Task<void> running = opening();
}

QCoro::Task<void> TextFileEditor::opening()
{
    const QPointer<TextFileEditor> self(this);
    // If open() is called twice, the first run holds 1 while m_opens is 2, so its document or
    // error is ignored whenever it arrives.
    const int number = ++m_opens;
    m_activity->setProblem(std::nullopt);
    std::shared_ptr<VudiAPI> api = m_request.api;
    TextDocument::Source source = m_request.source;
    Cancellation cancellation;
    try {
        TextDocument opened = co_await openText(*api, std::move(source), cancellation);
        if (!self || number != m_opens)
            co_return;
        // Read before the next line moves `opened` away.
        m_text = opened.text;
        m_document = std::move(opened);
        Q_EMIT changed();
    } catch (const std::exception& error) {
        if (!self || number != m_opens)
            co_return;
        m_activity->setProblem(errorText(error));
    }
}

void TextFileEditor::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT changed();
}

void TextFileEditor::save()
{
    if (!m_document)
        return;
    // The save works on copies, so typing can go on meanwhile; m_text is not overwritten when the
    // answer comes.
    TextDocument document = *m_document;
    QString text = m_text;
    m_activity->run([this, document = std::move(document), text = std::move(text)] {
        return saving(document, text);
    });
}

QCoro::Task<void> TextFileEditor::saving(TextDocument document, QString text)
{
    const QPointer<TextFileEditor> self(this);
    std::shared_ptr<VudiAPI> api = m_request.api;
    Cancellation cancellation;
    try {
        TextDocument saved =
            co_await ::save(*api, std::move(document), std::move(text), cancellation);
        if (!self)
            co_return;
        m_document = std::move(saved);
        Q_EMIT changed();
    } catch (const VudiError& error) {
        if (self && error.code() == QLatin1String("conflict")) {
            m_conflict = true;
            Q_EMIT changed();
        }
        // Passed on so that m_activity sees the save as failed; `saved` below is then not called.
        throw;
    }
    if (m_request.saved) {
        // A local copy keeps the callback and its captures alive until its task ends, even if the
        // editor is destroyed first.
        std::function<QCoro::Task<void>()> saved = m_request.saved;
        co_await saved();
    }
}

void TextFileEditor::copyMyText()
{
    if (m_request.copy)
        m_request.copy(m_text);
    keepEditing();
}

void TextFileEditor::reloadNewest()
{
    keepEditing();
    // Once the newest version arrives it replaces m_text, so unsaved text is lost unless it was
    // copied before. If opening fails, the text stays.
    open();
}

void TextFileEditor::keepEditing()
{
    if (!m_conflict)
        return;
    m_conflict = false;
    Q_EMIT changed();
}

void TextFileEditor::askToLeave()
{
    m_leaving = true;
    Q_EMIT changed();
}

void TextFileEditor::discard()
{
    m_leaving = false;
    // Put back before dismissing, because unsaved text would hold the editor open.
    if (m_document)
        m_text = m_document->text;
    Q_EMIT changed();
    // Comes last, since closing may destroy this editor.
    if (m_request.dismiss)
        m_request.dismiss();
}

void TextFileEditor::stay()
{
    if (!m_leaving)
        return;
    m_leaving = false;
    Q_EMIT changed();
}
