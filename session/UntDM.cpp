#include "UntDM.h"

TdmMAIN *dmMAIN = nullptr;
