#pragma once

#include <QWidget>

class QLabel;
class ThisMac;

// The content of the "This Mac" window until its own screens arrive: this computer's hosting
// status as the controller has it.
class ThisMacView : public QWidget
{
    Q_OBJECT

public:
    explicit ThisMacView(const ThisMac& mac, QWidget* parent = nullptr);

private:
    void showStatus();

    const ThisMac& m_mac;
    QLabel* m_status;
};
