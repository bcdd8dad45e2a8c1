#pragma once

#include <QWidget>
#include <functional>

class SelectableText;

// A key secret shown once: selectable, with a copy button and "Done", the only way out. The
// text is dropped from the label when Done is pressed.
class SecretViewWidget : public QWidget
{
    Q_OBJECT

public:
    SecretViewWidget(const QString& secret, std::function<void(const QString&)> copy,
                     std::function<void()> close, QWidget* parent = nullptr);

private:
    SelectableText* m_secret;
};
