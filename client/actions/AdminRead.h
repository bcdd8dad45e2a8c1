#pragma once

#include "client/api/Change.h"

// What the administration pages read, each page's whole answer in one request. None carries an
// id, so none is refused.
namespace AdminRead {

Change users();
Change sandboxes();
Change serverLimits();
Change sandboxNodes();
Change info();
Change tavro();
Change voda();
Change research();
Change premium();
Change verified();
Change apiKeys();
// Over the last `days` days; 0 is all time and sends no query.
Change usage(int days);

} // namespace AdminRead
