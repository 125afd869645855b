#include "WindowOpeners.h"

#include "FrmImpEfileU.h"
#include "FrmSelRecordU.h"

namespace {

// Every window that is built adds its opener here.
TWindowOpeners MakeOpeners()
{
    TWindowOpeners openers;
    openers.EfileImport = ShowEfileImport;
    openers.ReviewRecords = OpenReviewRecords;
    return openers;
}

} // namespace

TWindowOpeners &WindowOpeners()
{
    static TWindowOpeners openers = MakeOpeners();
    return openers;
}
