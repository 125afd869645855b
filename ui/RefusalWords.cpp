#include "ui/RefusalWords.h"

QString WriteRefusalText(TWriteRefusal reason)
{
    switch (reason) {
    case TWriteRefusal::ChangedElsewhere:
        break; // below, the words for any change that the list does not name
    case TWriteRefusal::Deleted:
        return QStringLiteral("削除済です。");
    case TWriteRefusal::CaseDeletedForRecords:
        return QStringLiteral("削除済みのため記録できません。");
    case TWriteRefusal::CaseEnded:
        return QStringLiteral("既に身体拘束終了処理済です。");
    case TWriteRefusal::AlreadyDeleted:
        return QStringLiteral("既に削除されています。");
    }
    return QStringLiteral("他の端末で変更されています。最新の情報を表示してから、もう一度操作してください。");
}

void InstallWriteRefusalWords()
{
    SetWriteRefusalWords(WriteRefusalText);
}

QString CaseConflictText(const TCaseConflict &conflict)
{
    const QString other = QString::number(conflict.KNO);
    if (conflict.rule == TCaseConflict::Rule::OpenCase)
        return QStringLiteral("管理番号：") + other + QStringLiteral("の「拘束終了」処理がされていません。")
            + QStringLiteral("\r\n")
            + QStringLiteral("新たな入力を行うには同一患者の他の入力が全て「拘束終了」処理されている必要があります。");
    return QStringLiteral("管理番号：") + other
        + QStringLiteral(" の拘束期間と今回入力の拘束開始日時が重複しています。") + QStringLiteral("\r\n")
        + QStringLiteral("拘束期間が重複する入力はできません。");
}
