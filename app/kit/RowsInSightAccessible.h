#pragma once

#include <QAccessibleWidget>
#include <QHash>

class RowsInSight;

// What assistive tools are told of a column of rows made as they scroll near: a list of all its
// rows, made or not, so that a listener hears how many there are and which one the focus is in.
// A row not made is an item without a name that is off screen.
class RowsInSightAccessible : public QAccessibleWidget
{
public:
    explicit RowsInSightAccessible(RowsInSight* list);
    ~RowsInSightAccessible() override;

    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;

private:
    RowsInSight* list() const;
    void forget(int from);

    // The stand-ins for rows not made, by index, made as they are asked for.
    mutable QHash<int, QAccessible::Id> m_standIns;
    // Ends with this interface, which may go before its list.
    QMetaObject::Connection m_forgetting;
};
