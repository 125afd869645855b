/*
 * Builds the text from the other case's KNO: the OpenCase rule gets the not-ended message, and
 * every other rule gets the overlapping-period message.
 */
#include "ui/RefusalWords.h"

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
