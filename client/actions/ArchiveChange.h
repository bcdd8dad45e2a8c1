#pragma once

#include "client/api/Change.h"

class Record;

// Archives an independent Voda session, or restores it when it is archived already.
Change archiveChange(const Record& chat);
