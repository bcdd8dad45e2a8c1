/*
 * Builds one input control by the block's kind and records its value in m_state. Toggles and
 * selects write the state from their own signals; sliders and the step buttons go through
 * setNumber, which keeps the state, the label and the slider in agreement. Building leaves toggles
 * and selects without a value: showEvent fills in the starting one from the block.
 */
#include "app/conversation/blocks/InputBlockWidget.h"

#include "app/conversation/blocks/BlockFonts.h"
#include "app/conversation/blocks/PlainLabel.h"
#include "app/conversation/blocks/VisualBlock.h"
#include "app/kit/Composed.h"
#include "app/kit/FormLook.h"
#include "app/kit/LabelFor.h"
#include "app/kit/Symbol.h"
#include "client/conversation/NumberInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {

QString kind(const Record& block)
{
    return block.text(QStringLiteral("kind"));
}

// Slider positions are whole steps from the lower end; a range of more steps than a slider
// holds is walked in coarser ones.
int stepsIn(const NumberInput& input)
{
    // From 0 to 1 in steps of 0.3 gives 3.33, so 3 whole steps: the slider stops at 0, 0.3, 0.6
    // and 0.9.
    const double steps = std::floor((input.upper() - input.lower()) / input.step());
    // The limit is checked before the cast, since converting a double that an int cannot hold is
    // undefined.
    if (!std::isfinite(steps) || steps > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return int(steps);
}

} // namespace

InputBlockWidget::InputBlockWidget(const Record& block, VisualBlockState& state, QWidget* parent)
    : QWidget(parent), m_block(block), m_state(state)
{
    setObjectName(QStringLiteral("block-input"));
    // The build methods add to this layout and cast layout() to QVBoxLayout, so it has to exist,
    // with this type, before they run.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const QString inputKind = kind(block);
    if (inputKind == QLatin1String("toggle"))
        buildToggle();
    else if (inputKind == QLatin1String("select"))
        buildSelect();
    else
        buildNumber();
}

void InputBlockWidget::buildToggle()
{
    QCheckBox* toggle =
        FormLook::checkBox(QStringLiteral("input-toggle"), VisualBlock::caption(m_block));
    connect(toggle, &QCheckBox::toggled, this, [this](bool on) { m_state.on = on; });
    layout()->addWidget(toggle);
}

void InputBlockWidget::buildSelect()
{
    auto* row = new QHBoxLayout;
    QLabel* title = plainLabel(VisualBlock::caption(m_block), font(), this);
    row->addWidget(title);
    QComboBox* picker = FormLook::picker(QStringLiteral("input-select"));
    picker->addItems(m_block.strings(QStringLiteral("options")));
    labelFor(*title, *picker);
    // textActivated fires only when the user picks, so setting the index in showEvent does not
    // write to the state.
    connect(picker, &QComboBox::textActivated, this,
            [this](const QString& option) { m_state.option = option; });
    row->addWidget(picker);
    row->addStretch();
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

void InputBlockWidget::buildNumber()
{
    const std::optional<NumberInput> input = NumberInput::read(m_block);
    const QString caption = VisualBlock::caption(m_block);
    // Numbers that cannot be read leave a warning line and no controls; m_numberLabel is not set,
    // and showEvent checks for that.
    if (!input) {
        auto* row = new QHBoxLayout;
        auto* icon = new QLabel(this);
        showSymbol(*icon, QStringLiteral("exclamationmark.triangle"), 14);
        row->addWidget(icon);
        QLabel* text =
            plainLabel(VisualBlock::invalidNumbers(m_block), BlockFonts::caption(), this);
        text->setObjectName(QStringLiteral("input-invalid"));
        text->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(text, 1);
        static_cast<QVBoxLayout*>(layout())->addLayout(row);
        return;
    }
    // A slider is an extra row: the number line and its two buttons below are built for it as
    // well.
    if (kind(m_block) == QLatin1String("slider")) {
        auto* row = new QHBoxLayout;
        QLabel* title = plainLabel(caption, font(), this);
        row->addWidget(title);
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QStringLiteral("input-slider"));
        labelFor(*title, *slider);
        slider->setRange(0, stepsIn(*input));
        // The range is captured by value, because the local one is gone by the time the slider
        // moves.
        connect(slider, &QSlider::valueChanged, this, [this, range = *input](int position) {
            setNumber(std::min(range.upper(), range.lower() + position * range.step()));
        });
        row->addWidget(slider, 1);
        static_cast<QVBoxLayout*>(layout())->addLayout(row);
    }
    auto* row = new QHBoxLayout;
    m_numberLabel = plainLabel({}, font(), this);
    m_numberLabel->setObjectName(QStringLiteral("input-number"));
    row->addWidget(m_numberLabel, 1);
    auto* down = new QToolButton(this);
    down->setObjectName(QStringLiteral("input-decrement"));
    down->setText(QStringLiteral("−"));
    down->setAccessibleName(QStringLiteral("Decrement"));
    auto* up = new QToolButton(this);
    up->setObjectName(QStringLiteral("input-increment"));
    up->setText(QStringLiteral("+"));
    up->setAccessibleName(QStringLiteral("Increment"));
    connect(down, &QToolButton::clicked, this, [this, range = *input] {
        setNumber(std::max(range.lower(), m_state.number - range.step()));
    });
    connect(up, &QToolButton::clicked, this, [this, range = *input] {
        // The buttons reach an end that the slider's steps miss: from 0.9 in steps of 0.3 with an
        // upper end of 1, the result is 1.
        setNumber(std::min(range.upper(), m_state.number + range.step()));
    });
    row->addWidget(down);
    row->addWidget(up);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    // Shown from the start, so that the block is measured with its line.
    setNumber(input->value());
}

// Every show event starts the input over from the block's value, replacing what the user had set.
void InputBlockWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (auto* toggle = findChild<QCheckBox*>()) {
        // The state is written directly because toggled is not emitted when the box already has
        // this value.
        m_state.on = m_block.flag(QStringLiteral("value"));
        toggle->setChecked(m_state.on);
    }
    if (auto* picker = findChild<QComboBox*>()) {
        m_state.option = VisualBlock::selectStart(m_block);
        // A value that is no option is kept, shown as the picker's placeholder.
        picker->setPlaceholderText(m_state.option);
        // findText gives -1 for a value that is no option, and at index -1 the picker shows its
        // placeholder.
        picker->setCurrentIndex(picker->findText(m_state.option));
    }
    if (m_numberLabel) {
        if (const std::optional<NumberInput> input = NumberInput::read(m_block))
            setNumber(input->value());
    }
}

// Needs m_numberLabel, so it may run only once buildNumber has created the label.
void InputBlockWidget::setNumber(double number)
{
    m_state.number = number;
    m_numberLabel->setText(
        composed(QStringLiteral("%1: %2"),
                 {VisualBlock::caption(m_block),
                  QLocale().toString(number, 'f', QLocale::FloatingPointShortest)}));
    if (auto* slider = findChild<QSlider*>()) {
        // The read succeeds here: a slider is only built after the same block has been read
        // successfully.
        const std::optional<NumberInput> input = NumberInput::read(m_block);
        // The slider rounds to its nearest step, and its signal would write that back. With a
        // lower end of 0 and steps of 0.3, 0.5 sits at position 2, and without the blocker the
        // number would turn into 0.6.
        const QSignalBlocker quiet(slider);
        slider->setValue(int(std::clamp(std::round((number - input->lower()) / input->step()), 0.0,
                                        double(slider->maximum()))));
    }
}
