/*
 * Builds the version record from fixed texts and the build-time version macro. It resets the
 * record first, so fields not set here are left empty.
 */
#include "app/Version.h"

TEXEVersionData EXEVersionData;

void ReadVersionData()
{
    EXEVersionData = TEXEVersionData{};
    EXEVersionData.FileDescription = QStringLiteral("身体拘束管理支援システム「Kovo」");
    EXEVersionData.FileVersion = QStringLiteral(KOVO_VERSION);
    EXEVersionData.InternalName = QStringLiteral("prjKovo");
    EXEVersionData.OriginalFileName = QStringLiteral("prjKovo");
    EXEVersionData.ProductName = QStringLiteral("身体拘束管理支援「Kovo」");
    EXEVersionData.ProductVersion = QStringLiteral(KOVO_VERSION);
}

QString SupportMailAddress()
{
    return QStringLiteral(KOVO_SUPPORT_MAIL);
}
