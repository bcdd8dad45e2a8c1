/*
 * Turns a post into a column of widgets and keeps it in step with later versions of that post.
 * setPost chooses between two paths: showText patches the text widgets in place, while rebuild
 * empties the column and fills it again through drawTool or drawPost. On both paths m_texts has to
 * match, index by index, the pieces the piece maker made last, and the share button has to stay
 * directly below the text, because showText inserts new pieces in front of it.
 */
#include "app/conversation/posts/PostViewWidget.h"

#include "app/conversation/blocks/VisualViewWidget.h"
#include "app/conversation/posts/AddedBlock.h"
#include "app/conversation/posts/ConversationImageWidget.h"
#include "app/conversation/posts/FormattedTextWidget.h"
#include "app/conversation/posts/PostAccessible.h"
#include "app/conversation/posts/RoundedPanel.h"
#include "app/kit/AnswerThrough.h"
#include "app/kit/DisclosureButton.h"
#include "app/kit/DocumentText.h"
#include "app/kit/Symbol.h"
#include "app/kit/Tone.h"

#include <QAccessible>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel* iconLabel(const QString& name, int side)
{
    auto* icon = new QLabel;
    showSymbol(*icon, name, side);
    return icon;
}

} // namespace

PostViewWidget::PostViewWidget(VudiAPI& api, Post post, Choose choose, QWidget* parent)
    : QWidget(parent), m_api(api), m_view(std::move(post)), m_choose(std::move(choose))
{
    answerThrough<PostViewWidget, PostAccessible>();
    // The post draws nothing itself and its blocks stack from the top, so a post that grows
    // as text streams in repaints what it gained rather than every block above.
    setAttribute(Qt::WA_StaticContents);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(7);
    rebuild();
}

void PostViewWidget::setPost(Post post)
{
    if (post == m_view.post())
        return;
    // The old post with the new text put in equals the new post only when nothing but the text
    // differs. Both texts must also be non-empty, since the text widgets and the share button
    // exist only then: going from "" to "Hi" takes the rebuild path.
    Post sameText = m_view.post();
    sameText.text = post.text;
    const bool onlyText =
        sameText == post && !m_view.isTool() && m_view.showsText() && !post.text.isEmpty();
    m_view = PostView(std::move(post));
    if (onlyText)
        showText();
    else
        rebuild();
}

QString PostViewWidget::shownText() const
{
    QStringList paragraphs;
    for (QWidget* piece : m_texts) {
        auto* text = qobject_cast<DocumentText*>(piece);
        // A piece is either a text itself or a container of several, as ProseRuns is; each text
        // found adds one paragraph.
        const QList<DocumentText*> inside =
            text ? QList<DocumentText*>{text} : piece->findChildren<DocumentText*>();
        for (const DocumentText* part : inside)
            paragraphs.append(part->plainText());
    }
    return paragraphs.join(QLatin1Char('\n'));
}

void PostViewWidget::announce()
{
    // Reported as an insertion of the whole text at offset 0, so a reader gets the answer in one
    // go and not as fragments.
    QAccessibleTextInsertEvent whole(this, 0, shownText());
    QAccessible::updateAccessibility(&whole);
}

void PostViewWidget::showText()
{
    // Taken before pieces() is called, which replaces the pieces made last. drawn.at(i) is what
    // m_texts.at(i) shows now.
    const QList<TextPieces::Piece> drawn = m_pieceMaker.made();
    const QList<TextPieces::Piece> pieces = m_pieceMaker.pieces(m_view.post().text);
    // Surplus widgets go from the end, so the remaining indexes still match; deleting a widget
    // also takes it out of the layout.
    while (m_texts.size() > pieces.size())
        delete m_texts.takeLast();
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // An equal piece is left alone, and one of the same kind is updated in place. Only a
        // change of kind or a piece past the end needs a new widget: going from one prose piece to
        // prose and code updates index 0 and creates index 1.
        if (i < m_texts.size() && (pieces.at(i) == drawn.at(i) ||
                                   FormattedTextWidget::update(*m_texts.at(i), pieces.at(i))))
            continue;
        QWidget* fresh = FormattedTextWidget::widget(pieces.at(i), m_view.red());
        const bool replaces = i < m_texts.size();
        // The new widget takes the index of the one it replaces, or that of the share button when
        // it is an addition. The old widget must still be in the column here, or indexOf would not
        // find it, so it is deleted afterwards.
        m_column->insertWidget(m_column->indexOf(replaces ? m_texts.at(i) : m_share), fresh);
        showAddedBlock(*fresh);
        if (replaces)
            delete std::exchange(m_texts[i], fresh);
        else
            m_texts.append(fresh);
    }
}

void PostViewWidget::rebuild()
{
    // These only forget the pointers; the widgets themselves are deleted with the column's items
    // below.
    m_visuals.clear();
    m_texts.clear();
    m_share = nullptr;
    // Photos survive a rebuild by position; the others are drawn anew.
    for (ConversationImageWidget* photo : std::as_const(m_photos))
        m_column->removeWidget(photo);
    // The photos had to leave the column first, or this loop would delete them too. They remain
    // children of this widget until drawPost adds them again or drawTool deletes them.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* widget = item->widget())
            delete widget;
        delete item->layout();
        delete item;
    }
    if (m_view.isTool())
        drawTool();
    else
        drawPost();
}

void PostViewWidget::drawTool()
{
    // A tool post draws no photos, so those that rebuild spared are deleted here and the list is
    // left empty.
    qDeleteAll(std::exchange(m_photos, {}));
    auto* panel = new RoundedPanel(10, 0.4);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(10, 10, 10, 10);

    auto* disclosure = new DisclosureButton(QStringLiteral("post-tool"), m_view.post().tool, false);
    column->addWidget(disclosure);

    auto* output = new QLabel(m_view.post().text);
    output->setObjectName(QStringLiteral("post-tool-text"));
    // Without this the label would guess the format, and output that looks like HTML would be
    // rendered instead of shown literally.
    output->setTextFormat(Qt::PlainText);
    output->setWordWrap(true);
    output->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(mono.pointSizeF() * 0.85);
    output->setFont(mono);
    // Starts folded; the disclosure's toggled signal passes its state straight to setVisible.
    output->setVisible(false);
    column->addWidget(output);

    connect(disclosure, &QToolButton::toggled, output, &QWidget::setVisible);
    m_column->addWidget(panel);
}

void PostViewWidget::drawPost()
{
    const Post& post = m_view.post();
    m_column->addWidget(roleLabel());

    // Photos are matched by position. Going from three to two deletes the last and hands the first
    // two their sources; going from two to three creates just the third.
    while (m_photos.size() > post.photos.size())
        delete m_photos.takeLast();
    for (qsizetype i = 0; i < post.photos.size(); ++i) {
        if (i < m_photos.size())
            m_photos.at(i)->image().setSource(post.photos.at(i));
        else
            m_photos.append(new ConversationImageWidget(m_api, post.photos.at(i)));
        // Kept photos are added again as well, since rebuild took them out of the column.
        m_column->addWidget(m_photos.at(i));
    }

    // A post without text gets no share button, and m_share stays null as rebuild left it.
    if (m_view.showsText()) {
        for (const TextPieces::Piece& piece : m_pieceMaker.pieces(post.text)) {
            m_texts.append(FormattedTextWidget::widget(piece, m_view.red()));
            m_column->addWidget(m_texts.back());
        }
        m_share = shareButton();
        m_column->addWidget(m_share, 0, Qt::AlignLeft);
    }

    for (const Record& spec : post.visuals) {
        QWidget* visual = new VisualViewWidget(spec, m_choose);
        m_visuals.append(visual);
        m_column->addWidget(visual);
    }
}

QWidget* PostViewWidget::roleLabel() const
{
    auto* label = new QWidget;
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
    auto* icon = iconLabel(m_view.roleSymbol(), side);
    icon->setObjectName(QStringLiteral("post-role-symbol"));
    row->addWidget(icon);
    auto* title = new QLabel(m_view.roleTitle());
    title->setObjectName(QStringLiteral("post-role"));
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    setTone(*title, m_view.roleTone() == PostView::Tone::indigo ? Tone::accent : Tone::secondary);
    row->addWidget(title);
    row->addStretch();
    return label;
}

// The click handler reads m_view when clicked, so showText can change the text without replacing
// the button. The button is also the connection's context, which ends the connection when rebuild
// deletes it.
QWidget* PostViewWidget::shareButton() const
{
    auto* share = new QToolButton;
    share->setObjectName(QStringLiteral("post-share"));
    share->setText(QStringLiteral("Share"));
    share->setIcon(symbol(QStringLiteral("square.and.arrow.up")));
    share->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    share->setAutoRaise(true);
    QFont caption = share->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    share->setFont(caption);
    // The markdown source, as written now, goes to the clipboard: there is no share sheet here.
    connect(share, &QToolButton::clicked, share,
            [this] { QGuiApplication::clipboard()->setText(m_view.post().text); });
    return share;
}
