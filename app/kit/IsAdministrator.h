#pragma once

class Record;

// Whether the signed-in account is an administrator's: its "isAdmin" is true. A missing flag,
// or one that is not a boolean, is no administrator. The one reading of the flag, so that the
// Tools row, the server pages and the administrator gate agree.
bool isAdministrator(const Record& account);
