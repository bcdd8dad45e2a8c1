#pragma once

#include <QRect>
#include <QScrollBar>
#include <optional>

// A scroll bar that paints again only when what it shows changes, and only around its handle
// when that is all that moved. A list growing at its end changes the range on every line while
// the handle stays where it is or moves by a pixel, and a repainted groove (a gradient the
// painter fills on several threads) costs more than the rest of the frame.
class SteadyScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit SteadyScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // While one lives, changes of range and value are only noted: a list that sets its range
    // and then its value passes through states that are never shown. The bar paints again when
    // the last one ends, if it then shows something else.
    class Settling
    {
    public:
        explicit Settling(SteadyScrollBar& bar);
        ~Settling();
        Settling(const Settling&) = delete;
        Settling& operator=(const Settling&) = delete;

    private:
        SteadyScrollBar& m_bar;
    };

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Look
    {
        QRect handle;
        bool atMinimum = false;
        bool atMaximum = false;

        bool operator==(const Look&) const = default;
    };

    Look look() const;
    // Paints again what `change` made look otherwise, if anything.
    void showChange(SliderChange change);

    std::optional<Look> m_painted;
    int m_settling = 0;
    bool m_changedWhileSettling = false;
};
