#pragma once

#include <QString>

// The program's version record. Its values are fixed when the program is built (project
// version and names); only ProductVersion is shown anywhere.
struct TEXEVersionData {
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTrademarks;
    QString OriginalFileName;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString PrivateBuild;
    QString SpecialBuild;
};

// Filled once by ReadVersionData when the program starts.
extern TEXEVersionData EXEVersionData;
void ReadVersionData();

// Address of the support mailbox behind the version window's mail link.
QString SupportMailAddress();
