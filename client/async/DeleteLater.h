#pragma once

#include <QObject>
#include <memory>

// Owns a QObject that may still be inside one of its own signals when its owner lets go.
struct DeleteLater
{
    void operator()(QObject* object) const { object->deleteLater(); }
};

template <typename T> using LaterPtr = std::unique_ptr<T, DeleteLater>;
