#pragma once

#include "host/store/HostState.h"

#include <QString>
#include <optional>

// The sentences of the "This Computer" window that are built from what the host holds.
namespace ThisMacTexts {

// The approving account after "Approved by": "name · e-mail", or the e-mail alone.
QString approvedBy(const HostState::Account& account);
// The question asked before a grant is turned on: the host's consent text, the folder's path
// and the account it is turned on for.
QString consentTitle(bool tavro);
QString consentMessage(bool tavro, const QString& path, const std::optional<QString>& email);
// The confirmation before a folder is forgotten; "this folder" when none is named.
QString forgetTitle(const std::optional<HostState::Folder>& folder);
QString forgetMessage(const std::optional<HostState::Folder>& folder);
// A session's waiting questions, as its pill says them.
QString waiting(int questions);

} // namespace ThisMacTexts
