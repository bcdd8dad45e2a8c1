#pragma once

#include "app/admin/AdminRequest.h"

#include <QWidget>

class AdminVantry;
class QCheckBox;
class QLabel;
class SelectableText;
class QVBoxLayout;

// The server research notebook page as drawn: the server's note, the address and key, the
// fallback switch, "Test connection" and the project routes.
class AdminVantryWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AdminVantryWidget(const AdminRequest& request, QWidget* parent = nullptr);

    AdminVantry& vantry() const { return *m_vantry; }

private:
    void redraw();

    AdminVantry* m_vantry;
    QLabel* m_message;
    // Shown whole, wrapped, and selectable: an address is copied more often than read.
    SelectableText* m_address;
    SelectableText* m_key;
    QCheckBox* m_enabled;
    QVBoxLayout* m_routes;
};
