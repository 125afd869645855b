#pragma once

#include <QString>

// What a user is told when another PC changed what a write was based on. Each is thrown
// as a WriteRefused, so that the write rolls back and the window stays as it was.
QString ChangedElsewhereText(); // "他の端末で変更されています。..."
QString DeletedText(); // "削除済です。"
QString CaseDeletedForRecordsText(); // "削除済みのため記録できません。"
QString CaseEndedText(); // "既に身体拘束終了処理済です。"
QString AlreadyDeletedText(); // "既に削除されています。"

[[noreturn]] void RefuseWrite(const QString &text);
