#pragma once

#include "app/account/Credentials.h"
#include "client/conversation/DraftSnapshot.h"
#include "platform/SecretStore.h"

#include <optional>
#include <qcorotask.h>

// The client's two secrets in the desktop's secret store: the saved sign-in ("active") and the
// snapshot of unsent drafts ("text-drafts"). No state of its own; every call goes to the store,
// which must outlive the returned task.
namespace Vault {

QString service();

// Throws VudiError "Unlock this device to open your account." when the sign-in sits in a
// locked keyring that stayed locked (`unlock` says whether the person may be asked); any other
// failure, a missing item or unreadable JSON reads as no saved sign-in.
QCoro::Task<std::optional<Credentials>> read(SecretStore& store,
                                             SecretStore::Unlock unlock = SecretStore::Unlock::ask);
// Replaces the saved sign-in and then drops the saved drafts; false when the store refused,
// which leaves both as they were.
QCoro::Task<bool> save(SecretStore& store, Credentials credentials);
// Deletes the drafts, then the sign-in; failures are ignored.
QCoro::Task<void> clear(SecretStore& store);
// Nothing when missing, locked or unreadable; never asks to unlock.
QCoro::Task<std::optional<DraftSnapshot>> savedDrafts(SecretStore& store);
// Stores the snapshot, or deletes the item for none; false when the store refused.
QCoro::Task<bool> writeDrafts(SecretStore& store, std::optional<DraftSnapshot> snapshot);

} // namespace Vault
