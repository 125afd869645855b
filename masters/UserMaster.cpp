#include "masters/UserMaster.h"

#include "platform/core/PasswordHash.h"
#include "platform/core/RecordSet.h"
#include "platform/core/TextTrim.h"

const QString kRankGrantRefusal = QStringLiteral("自分の権限より上の権限は設定できません。");
const QString kRankChangeRefusal = QStringLiteral("自分より上の権限のユーザーは変更できません。");
const QString kRankDeleteRefusal = QStringLiteral("自分より上の権限のユーザーは削除できません。");

QString MaskedPassword(const DbField &stored)
{
    return stored.asString().isEmpty() ? QString() : QStringLiteral("********");
}

bool PasswordMatches(const QString &stored, const QString &typed)
{
    if (PasswordHash::isHash(stored))
        return PasswordHash::verify(stored, trimBlanks(typed));
    return trimBlanks(stored) == trimBlanks(typed);
}

QString PasswordToStore(const QString &current, const QString &typed)
{
    const QString password = trimBlanks(typed);
    if (password.isEmpty())
        return PasswordHash::isHash(current) ? current : PasswordHash::hash(trimBlanks(current));
    if (PasswordHash::isHash(current) && PasswordHash::verify(current, password))
        return current;
    return PasswordHash::hash(password);
}
