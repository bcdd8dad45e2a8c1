#pragma once

#include "client/api/Change.h"

#include <QString>

class Record;

// The editable profile of a coworker: creates a new one, or changes an existing one by sending
// only what the person changed.
struct CoworkerForm
{
    // A new form, with a fresh request key that stays until the creation succeeds.
    CoworkerForm();
    // The form that shows `coworker`; its request key is new, never the record's.
    explicit CoworkerForm(const Record& coworker);

    QString name;
    QString description;
    QString instructions;
    QString harness = QStringLiteral("pi");
    QString model;
    QString thinking = QStringLiteral("high");
    // Empty for a personal coworker.
    QString projectId;
    QString requestID;

    Change create() const;
    // `coworker` is the record as last loaded.
    Change save(const Record& coworker) const;

    // Whether the person changed anything: the request key is not part of the profile.
    friend bool operator==(const CoworkerForm& a, const CoworkerForm& b);
};
