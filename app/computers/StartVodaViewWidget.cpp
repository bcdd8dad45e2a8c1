/*
 * Builds the form once and passes each input on to its StartVodaView, which holds the choices and
 * sends the start. Afterwards only changed() leads back: redraw() then updates the enabled state
 * and the failure text, and never rewrites the inputs.
 */
#include "app/computers/StartVodaViewWidget.h"

#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/PageHold.h"
#include "app/kit/Problem.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

StartVodaViewWidget::StartVodaViewWidget(ComputersRequest request, Record folder, QWidget* parent)
    : QWidget(parent), m_view(new StartVodaView(std::move(request), std::move(folder), this)),
      m_form(new QWidget), m_failure(new Problem)
{
    setObjectName(QStringLiteral("start-voda"));
    auto* column = new QVBoxLayout(m_form);
    // section() points this at the layout inside the section; the rows below are added through it.
    QBoxLayout* rows = nullptr;
    column->addWidget(FormLook::section(QStringLiteral("Run on this computer"), rows));
    QLabel* path = FormLook::plain(m_view->folder().text(QStringLiteral("displayPath")));
    path->setObjectName(QStringLiteral("start-voda-path"));
    path->setFont(Look::monospace(path->font(), 0.95));
    rows->addWidget(path);
    rows->addWidget(RowLook::secondary(
        QStringLiteral("Pi runs commands as the computer\u2019s user. Choosing a folder does not "
                       "restrict its access to that folder."),
        0.8));

    if (m_view->offersWorktree()) {
        // Starts unchecked, which matches the view's initial false, so nothing has to be copied
        // over.
        auto* worktree = new QCheckBox(QStringLiteral("Use a new Git worktree"));
        worktree->setObjectName(QStringLiteral("start-voda-worktree"));
        connect(worktree, &QCheckBox::toggled, m_view, &StartVodaView::setWorktree);
        rows->addWidget(worktree);
    }

    auto* fields = new QFormLayout;
    auto* model = FormLook::picker();
    model->setObjectName(QStringLiteral("start-voda-model"));
    // The value travels as item data and the label is only shown; "Default" carries an empty
    // value.
    for (const auto& [label, value] : m_view->models())
        model->addItem(label, value);
    // activated comes only from a person's pick, also when the same item is picked again;
    // setModel() ignores that repeat.
    connect(model, &QComboBox::activated, m_view,
            [this, model](int index) { m_view->setModel(model->itemData(index).toString()); });
    fields->addRow(QStringLiteral("Model"), model);
    rows->addLayout(fields);

    if (m_view->offersRurur()) {
        auto* rurur = new QCheckBox(QStringLiteral("Rurur helpers"));
        rurur->setObjectName(QStringLiteral("start-voda-rurur"));
        // Set before the signal is connected. The other way round, showing the account's default
        // could reach setRurur() and turn it into an explicit choice.
        rurur->setChecked(m_view->rururShown());
        connect(rurur, &QCheckBox::toggled, m_view, &StartVodaView::setRurur);
        rows->addWidget(rurur);
    }

    auto* objective = new MultiLineField;
    objective->setObjectName(QStringLiteral("start-voda-objective"));
    objective->setPlaceholderText(QStringLiteral("First task (optional)"));
    const int line = QFontMetrics(objective->font()).lineSpacing();
    // Room for two to eight lines plus 12 pixels: a line spacing of 16 gives 44 to 140.
    objective->setMinimumHeight(2 * line + 12);
    objective->setMaximumHeight(8 * line + 12);
    connect(objective, &QPlainTextEdit::textChanged, m_view,
            [this, objective] { m_view->setObjective(objective->toPlainText()); });
    rows->addWidget(objective);

    m_failure->setObjectName(QStringLiteral("start-voda-failure"));
    column->addWidget(m_failure);

    auto* start = new QPushButton(QStringLiteral("Start Pi session"));
    start->setObjectName(QStringLiteral("start-voda-start"));
    Look::makeProminent(*start);
    connect(start, &QPushButton::clicked, m_view, &StartVodaView::startDetached);
    column->addWidget(start);
    column->addStretch(1);

    fillWith(this, scrolling(m_form));
    connect(m_view, &StartVodaView::changed, this, &StartVodaViewWidget::redraw);
    // Leaving while the session starts would lose the chat it opens.
    PageHold::of(this).follow(m_view);
    // No changed() has been emitted yet, so the first state is applied by hand.
    redraw();
}

void StartVodaViewWidget::redraw()
{
    // Disabling the whole form keeps the choices fixed during the wait. succeed() relies on this,
    // as it reads the objective from the view and not from the request that was sent.
    m_form->setEnabled(!m_view->sending());
    m_failure->setText(m_view->failure());
}
