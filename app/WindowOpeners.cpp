#include "WindowOpeners.h"

#include "FrmImpEfileU.h"

namespace {

// Every window that is built adds its opener here.
TWindowOpeners MakeOpeners()
{
    TWindowOpeners openers;
    openers.EfileImport = ShowEfileImport;
    return openers;
}

} // namespace

TWindowOpeners &WindowOpeners()
{
    static TWindowOpeners openers = MakeOpeners();
    return openers;
}
