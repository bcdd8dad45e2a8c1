#pragma once

class FakeVudi;

// The routes of the large account's long lists (see LargeLists.h) on the fake server, each list
// at its full length or, with `shortLists`, at the reference's.
void serveLargeLists(FakeVudi& server, bool shortLists);
