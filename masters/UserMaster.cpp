#include "masters/UserMaster.h"

#include "platform/core/RecordSet.h"

const QString kRankGrantRefusal = QStringLiteral("自分の権限より上の権限は設定できません。");
const QString kRankChangeRefusal = QStringLiteral("自分より上の権限のユーザーは変更できません。");
const QString kRankDeleteRefusal = QStringLiteral("自分より上の権限のユーザーは削除できません。");

QString MaskedPassword(const DbField &)
{
    return QStringLiteral("********");
}
