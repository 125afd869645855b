#pragma once

#include "platform/core/DbConnection.h"

// The data module: the program's one database connection, opened by the first login and
// kept open until the program ends (the session holds it). Every query of every window runs
// on it.
class TdmMAIN {
public:
    DbConnection ADOCPOST;
};
