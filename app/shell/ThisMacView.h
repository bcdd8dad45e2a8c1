#pragma once

#include <QWidget>

// The content of the "This Mac" window until hosting arrives: it says that this computer is
// not hosting Voda work.
class ThisMacView : public QWidget
{
    Q_OBJECT

public:
    explicit ThisMacView(QWidget* parent = nullptr);

    static QString notHosting();
};
