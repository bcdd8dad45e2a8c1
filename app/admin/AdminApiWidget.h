#pragma once

#include "app/admin/AdminRequest.h"

#include <QWidget>

class AdminApi;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The API key policy as drawn: the switch, the keys-per-account stepper and "Save".
class AdminApiWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AdminApiWidget(const AdminRequest& request, QWidget* parent = nullptr);

    AdminApi& policy() const { return *m_policy; }

private:
    void redraw();

    AdminApi* m_policy;
    QCheckBox* m_enabled;
    QLabel* m_label;
    QSpinBox* m_maxKeys;
    QPushButton* m_save;
};
