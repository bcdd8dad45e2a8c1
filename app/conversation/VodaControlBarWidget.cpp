/*
 * Builds the strip once and from then on only rewrites its labels and button from the
 * VodaControlBar it holds. Each changed signal of the screen leads to redraw(), which reads all
 * the answers afresh. A click goes to press() and alters nothing here directly, so its result
 * shows at a later redraw.
 */
#include "app/conversation/VodaControlBarWidget.h"

#include "app/conversation/ConversationView.h"
#include "app/kit/Look.h"
#include "app/kit/Tone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* line(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Names and states come from records; plain text stops QLabel from guessing that one of them
    // is markup and rendering it.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Look::scaled(parent->font(), 0.85));
    return label;
}

} // namespace

VodaControlBarWidget::VodaControlBarWidget(ConversationView& screen, QWidget* parent)
    : QWidget(parent), m_bar(screen)
{
    setObjectName(QStringLiteral("voda-bar"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::AlternateBase);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("voda-title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Look::scaled(font(), 0.95, QFont::Medium));
    lines->addWidget(m_title);
    auto* status = new QHBoxLayout;
    status->setSpacing(8);
    m_connection = line(QStringLiteral("voda-connection"), this);
    m_controller = line(QStringLiteral("voda-controller"), this);
    Look::makeSecondary(*m_connection);
    Look::makeSecondary(*m_controller);
    status->addWidget(m_connection);
    status->addWidget(m_controller);
    // The stretch takes the spare width, so connection and controller stay side by side at the
    // left.
    status->addStretch(1);
    lines->addLayout(status);
    m_stop = line(QStringLiteral("voda-stop-unconfirmed"), this);
    setTone(*m_stop, Tone::warning);
    lines->addWidget(m_stop);
    m_queue = line(QStringLiteral("voda-queue"), this);
    lines->addWidget(m_queue);
    // The factor 1 gives the text column the spare width, while the button keeps its own.
    row->addLayout(lines, 1);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("voda-control"));
    row->addWidget(m_button, 0, Qt::AlignVCenter);

    connect(m_button, &QPushButton::clicked, this, [this] { m_bar.press(); });
    connect(&screen, &ConversationView::changed, this, &VodaControlBarWidget::redraw);
    // The first drawing has to come last: redraw() uses every label and the button, and those
    // pointers are not set until the lines above have run.
    redraw();
}

void VodaControlBarWidget::redraw()
{
    m_title->setText(m_bar.title());
    m_connection->setText(m_bar.connection());
    m_controller->setText(m_bar.controller());
    const std::optional<QString> stop = m_bar.stopWarning();
    // A hidden label gives up its place in the layout, so the strip shrinks when there is no
    // warning. The text is emptied as well, so an old warning does not linger in the label. The
    // queue line below works the same way.
    m_stop->setVisible(stop.has_value());
    m_stop->setText(stop.value_or(QString()));
    const std::optional<QString> queue = m_bar.queue();
    m_queue->setVisible(queue.has_value());
    m_queue->setText(queue.value_or(QString()));
    m_button->setVisible(m_bar.showsButton());
    m_button->setText(m_bar.buttonTitle());
    m_button->setEnabled(m_bar.buttonEnabled());
}
