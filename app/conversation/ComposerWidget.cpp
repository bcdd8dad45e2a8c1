/*
 * Builds the composer's widgets once and then keeps them in step with the draft. Input goes from a
 * widget's signal to Composer, which changes the workspace; the screen's changed signal then leads
 * back to redraw(), which reads everything anew. Because the text field is both source and target
 * of that loop, m_applying marks text set by the program and m_epoch says which field state a
 * typed edit belongs to. The attachment strip is rebuilt when the list of file ids differs from
 * m_shownFiles, and m_focusAway carries the keyboard focus across a send.
 */
#include "app/conversation/ComposerWidget.h"

#include "app/conversation/ConversationView.h"
#include "app/conversation/attachments/AttachmentButtonWidget.h"
#include "app/conversation/attachments/ImagePreview.h"
#include "app/kit/ButtonAccessible.h"
#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/Symbol.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// Widest the column gets. In a window 1000 wide, 976 remain inside the margins, so about 98 is
// left on each side by the stretches.
constexpr int columnWidth = 780;

QLabel* caption(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(Look::scaled(parent->font(), 0.85));
    // Held text comes from the person's own message, so markup typed there must show as characters
    // and not be rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel* iconLabel(const QString& name, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    showSymbol(*label, name, size);
    return label;
}

} // namespace

// The widgets are added in their order from top to bottom. The connections come after them, since
// the handlers and redraw() use nearly all the members set here.
ComposerWidget::ComposerWidget(ConversationView& screen, QWidget* parent)
    : QWidget(parent), m_screen(screen), m_composer(screen)
{
    setObjectName(QStringLiteral("composer-area"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    m_column = new QWidget(this);
    m_column->setMaximumWidth(columnWidth);
    outer->addStretch(0);
    outer->addWidget(m_column, 1);
    outer->addStretch(0);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_stale = new QPushButton(tr("Control changed \u00b7 Review and keep this draft"), m_column);
    m_stale->setObjectName(QStringLiteral("keep-draft"));
    m_stale->setFlat(true);
    column->addWidget(m_stale, 0, Qt::AlignLeft);

    m_delivery = new QWidget(m_column);
    m_delivery->setObjectName(QStringLiteral("delivery"));
    auto* delivery = new QHBoxLayout(m_delivery);
    delivery->setContentsMargins(0, 0, 0, 0);
    delivery->setSpacing(0);
    delivery->addWidget(new QLabel(tr("Delivery"), m_delivery));
    delivery->addSpacing(8);
    // The group is exclusive by default, so checking one segment in redraw() unchecks the other.
    m_deliveryChoice = new QButtonGroup(m_delivery);
    const QStringList segments{tr("Steer now"), tr("Follow up")};
    for (int i = 0; i < segments.size(); ++i) {
        auto* segment = new QToolButton(m_delivery);
        segment->setObjectName(i ? QStringLiteral("delivery-follow-up")
                                 : QStringLiteral("delivery-steer"));
        segment->setText(segments.at(i));
        segment->setCheckable(true);
        ButtonAccessible::expose(*segment, ButtonAccessible::Kind::choice);
        // The loop index becomes the button id, 0 for steering and 1 for following up; redraw()
        // and the click handler rely on these numbers.
        m_deliveryChoice->addButton(segment, i);
        delivery->addWidget(segment);
    }
    delivery->addStretch(1);
    column->addWidget(m_delivery);

    m_strip = new QScrollArea(m_column);
    m_strip->setObjectName(QStringLiteral("attachments"));
    m_strip->setFrameShape(QFrame::NoFrame);
    // Its attachments' buttons take the focus, not the strip.
    m_strip->setFocusPolicy(Qt::NoFocus);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setWidgetResizable(true);
    // Room for the tallest entry: a photo of 56 plus margins of 5 above and below is 66, which
    // leaves 10 spare.
    m_strip->setFixedHeight(76);
    column->addWidget(m_strip);

    auto* input = new QHBoxLayout;
    input->setSpacing(6);
    input->addWidget(new AttachmentButtonWidget(m_screen.parts().chatList, m_screen.parts().drafts,
                                                m_screen.parts().alerts, m_screen.chat(), m_column),
                     0, Qt::AlignBottom);
    m_field = new MultiLineField(m_column);
    m_field->setObjectName(QStringLiteral("composer"));
    m_field->setPlaceholderText(tr("Message"));
    // The placeholder goes as the person types; the name stays.
    m_field->setAccessibleName(tr("Message"));
    m_field->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: rgba(127, 127, 127, 0.10); border: none;"
                       " border-radius: 15px; padding: 12px; }"));
    // Key presses go to the field and not to this widget, so eventFilter() has to be installed on
    // it to see them first.
    m_field->installEventFilter(this);
    input->addWidget(m_field, 1, Qt::AlignBottom);
    m_send = new QToolButton(m_column);
    m_send->setObjectName(QStringLiteral("send-message"));
    m_send->setAccessibleName(tr("Send"));
    m_send->setToolTip(tr("Send"));
    m_send->setFixedSize(44, 44);
    m_send->setAutoRaise(true);
    m_send->setIcon(symbol(QStringLiteral("arrow.up.circle.fill")));
    m_send->setIconSize(QSize(32, 32));
    // Without an icon the button would be blank, so an arrow character takes its place.
    if (m_send->icon().isNull())
        m_send->setText(QStringLiteral("\u2191"));
    input->addWidget(m_send, 0, Qt::AlignBottom);
    column->addLayout(input);

    m_sending = new QWidget(m_column);
    m_sending->setObjectName(QStringLiteral("sending"));
    auto* sending = new QHBoxLayout(m_sending);
    sending->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new QProgressBar(m_sending);
    // An equal minimum and maximum of 0 puts the bar in its busy state, with no percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(40, 6);
    sending->addWidget(spinner);
    auto* sendingText = caption(QStringLiteral("sending-text"), m_sending);
    sendingText->setText(tr("Sending\u2026"));
    sending->addWidget(sendingText, 1);
    column->addWidget(m_sending);

    m_conflict = new QWidget(m_column);
    m_conflict->setObjectName(QStringLiteral("conflict"));
    auto* conflict = new QHBoxLayout(m_conflict);
    conflict->setContentsMargins(0, 0, 0, 0);
    auto* conflictText = caption(QStringLiteral("conflict-text"), m_conflict);
    conflictText->setText(tr("This message was changed after it may have been sent."));
    conflict->addWidget(conflictText, 1);
    auto* sendAsNew = new QPushButton(tr("Send as new"), m_conflict);
    sendAsNew->setObjectName(QStringLiteral("send-as-new"));
    sendAsNew->setFont(Look::scaled(font(), 0.85));
    conflict->addWidget(sendAsNew);
    column->addWidget(m_conflict);

    m_unconfirmed = caption(QStringLiteral("not-confirmed"), m_column);
    m_unconfirmed->setText(
        tr("Not confirmed yet. Send retries it; editing makes it a new message."));
    Look::makeSecondary(*m_unconfirmed);
    column->addWidget(m_unconfirmed);

    m_held = new QWidget(m_column);
    m_held->setObjectName(QStringLiteral("held"));
    auto* held = new QHBoxLayout(m_held);
    held->setContentsMargins(0, 0, 0, 0);
    held->addWidget(iconLabel(QStringLiteral("tray"), 14, m_held), 0, Qt::AlignTop);
    m_heldText = caption(QStringLiteral("held-text"), m_held);
    Look::makeSecondary(*m_heldText);
    // Two lines at most, whatever the length of the held text: with a line spacing of 16 the limit
    // is 34 pixels.
    m_heldText->setMaximumHeight(2 * m_heldText->fontMetrics().lineSpacing() + 2);
    held->addWidget(m_heldText, 1);
    column->addWidget(m_held);

    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // The shortcut works while the focus is on this widget or one of its children, so it does not
    // send from elsewhere in the window.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { m_composer.send(); });
    connect(m_send, &QToolButton::clicked, this, [this] { m_composer.send(); });
    connect(sendAsNew, &QPushButton::clicked, this, [this] { m_composer.sendAsNew(); });
    connect(m_stale, &QPushButton::clicked, this, [this] { m_composer.keepDraft(); });
    // idClicked reports clicks and not setChecked(), so redraw() cannot set off an edit here. The
    // comparison drops a click on the segment that is already chosen.
    connect(m_deliveryChoice, &QButtonGroup::idClicked, this, [this](int id) {
        if ((id == 1) != m_composer.followUp())
            m_composer.setFollowUp(id == 1);
    });
    // The signal comes for typed text and for setPlainText() alike. Both need a new height, but
    // text put in by showText() must not be written back as an edit. The epoch passed on is the
    // one from the last redraw: if a send moves it from 3 to 4, a keystroke made before the redraw
    // still carries 3 and can be told apart.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        fitField();
        if (!m_applying)
            m_composer.type(m_field->toPlainText(), m_epoch);
    });
    connect(&screen, &ConversationView::changed, this, &ComposerWidget::redraw);
    m_epoch = m_composer.epoch();
    showText();
    // showText() leaves early when the draft's text equals the field's, as with an empty draft, so
    // the first height has to be set here.
    fitField();
    redraw();
}

// Takes the key even when Composer::send() declines to send, so no line break slips into the text.
// Keypad Enter counts too, and further modifiers such as Shift do not matter; other events go on
// to the field.
bool ComposerWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Command-Return belongs to Send, not to a new line.
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers().testFlag(Qt::ControlModifier)) {
            m_composer.send();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ComposerWidget::showText()
{
    const QString text = m_composer.text();
    // A typed edit changes the draft and can come back here through redraw(). Setting equal text
    // again would throw away the cursor position and the undo history while the person types.
    if (m_field->toPlainText() == text)
        return;
    // textChanged is emitted inside setPlainText(), so a plain flag around the call is enough to
    // hide it from the typing handler.
    m_applying = true;
    m_field->setPlainText(text);
    m_field->moveCursor(QTextCursor::End);
    m_applying = false;
    fitField();
}

// The height is the shown lines times the line spacing, plus the margins. With a document margin
// of 4, no frame and a spacing of 17, three lines give 51 + 32 = 83; ten lines are held at six,
// 102 + 32 = 134, and the scroll bar is allowed.
void ComposerWidget::fitField()
{
    // One to six lines, then the field scrolls.
    const int lines = m_field->document()->lineCount();
    const int shown = std::clamp(lines, 1, 6);
    // The 12 repeats the padding in the field's style sheet; change both together or the last line
    // is cut off.
    const int margins =
        int(2 * m_field->document()->documentMargin()) + 2 * m_field->frameWidth() + 2 * 12;
    m_field->setFixedHeight(shown * m_field->fontMetrics().lineSpacing() + margins);
    m_field->setVerticalScrollBarPolicy(lines > 6 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

// Safe to call at any time after construction, since it derives each widget's state from the
// composer and not from the previous drawing. Epoch and text are taken together, so the next
// keystroke is reported under the epoch of the text it edits.
void ComposerWidget::redraw()
{
    // An accepted send moved the editor on: the field starts again from the draft's text.
    m_epoch = m_composer.epoch();
    showText();
    enable(!m_composer.disabled());
    m_stale->setVisible(m_composer.showsStaleControl());
    m_delivery->setVisible(m_composer.showsDelivery());
    m_deliveryChoice->button(m_composer.followUp() ? 1 : 0)->setChecked(true);
    showFiles();
    m_send->setEnabled(m_composer.sendEnabled());
    // Asked once, so the three status rows follow from one answer and at most one of them shows.
    const Composer::Status status = m_composer.status();
    m_sending->setVisible(status == Composer::Status::Sending);
    m_conflict->setVisible(status == Composer::Status::Conflict);
    m_unconfirmed->setVisible(status == Composer::Status::NotConfirmed);
    const std::optional<QString> held = m_composer.heldLine();
    m_held->setVisible(held.has_value());
    m_heldText->setText(held.value_or(QString()));
}

// Carries the focus over a send. If the field had it and disabling hands it to some button, that
// button is remembered; on enabling, the field gets the focus back if the button still has it, but
// not if the person has clicked elsewhere.
void ComposerWidget::enable(bool enabled)
{
    if (enabled == m_column->isEnabled())
        return;
    // Has to be read before setEnabled(), which moves the focus out of the column.
    const bool focused = m_column->isAncestorOf(QApplication::focusWidget());
    m_column->setEnabled(enabled);
    if (!enabled) {
        // Disabling moved the focus on to the next control of the window.
        if (focused)
            m_focusAway = QPointer<QWidget>(QApplication::focusWidget());
        return;
    }
    // The exchange empties the memory, so a later enabling cannot take the focus on the strength
    // of an old send. If nothing took the focus, both sides are null and the field gets it.
    if (const auto away = std::exchange(m_focusAway, std::nullopt);
        away && QApplication::focusWidget() == away->data())
        m_field->setFocus(Qt::OtherFocusReason);
}

// redraw() also runs for changes that have nothing to do with files, so the row and its previews
// are rebuilt just when the ids differ. Order counts: the same two files swapped are a new list.
void ComposerWidget::showFiles()
{
    const QList<DraftFile> files = m_composer.files();
    QList<QUuid> ids;
    for (const DraftFile& file : files)
        ids.append(file.id());
    m_strip->setVisible(!files.isEmpty());
    if (ids == m_shownFiles)
        return;
    m_shownFiles = ids;
    // Made without a parent because setWidget() below takes ownership. That call also deletes the
    // previous row, and its buttons and their connections go with it.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (const DraftFile& file : files) {
        auto* entry = new QFrame(row);
        entry->setObjectName(QStringLiteral("attachment"));
        entry->setStyleSheet(QStringLiteral(
            "QFrame#attachment { background: rgba(127, 127, 127, 0.12); border-radius: 10px; }"));
        auto* entryLayout = new QHBoxLayout(entry);
        entryLayout->setContentsMargins(5, 5, 5, 5);
        if (file.image()) {
            auto* photo = new QPushButton(entry);
            photo->setObjectName(QStringLiteral("attachment-photo"));
            photo->setFlat(true);
            photo->setFixedSize(64, 56);
            auto* preview = new ImagePreview(file.data(), photo);
            preview->setGeometry(0, 0, 64, 56);
            // The preview covers the whole button, so it has to let clicks through for the button
            // to receive them.
            preview->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The file is captured by value, since the click comes long after the local list is
            // gone.
            connect(photo, &QPushButton::clicked, this,
                    [this, file] { m_composer.showPhoto(file); });
            entryLayout->addWidget(photo);
        } else {
            entryLayout->addWidget(iconLabel(QStringLiteral("doc"), 16, entry));
            auto* name = new QLabel(file.name(), entry);
            name->setTextFormat(Qt::PlainText);
            entryLayout->addWidget(name);
        }
        auto* remove = new QToolButton(entry);
        remove->setObjectName(QStringLiteral("remove-attachment"));
        remove->setAccessibleName(tr("Remove ") + file.name());
        remove->setToolTip(FormLook::tip(tr("Remove ") + file.name()));
        remove->setIcon(symbol(QStringLiteral("xmark.circle.fill")));
        if (remove->icon().isNull())
            remove->setText(QStringLiteral("\u00d7"));
        remove->setAutoRaise(true);
        remove->setFixedSize(28, 36);
        const QUuid id = file.id();
        connect(remove, &QToolButton::clicked, this, [this, id] { m_composer.remove(id); });
        entryLayout->addWidget(remove);
        layout->addWidget(entry, 0, Qt::AlignVCenter);
    }
    // Takes up the spare width, so the entries stay together at the leading edge.
    layout->addStretch(1);
    m_strip->setWidget(row);
}
