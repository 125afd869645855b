#include "data/WriteRefusals.h"

#include "platform/core/DbError.h"

QString ChangedElsewhereText()
{
    return QStringLiteral("他の端末で変更されています。最新の情報を表示してから、もう一度操作してください。");
}

QString DeletedText()
{
    return QStringLiteral("削除済です。");
}

QString CaseDeletedForRecordsText()
{
    return QStringLiteral("削除済みのため記録できません。");
}

QString CaseEndedText()
{
    return QStringLiteral("既に身体拘束終了処理済です。");
}

QString AlreadyDeletedText()
{
    return QStringLiteral("既に削除されています。");
}

void RefuseWrite(const QString &text)
{
    throw WriteRefused(text);
}
